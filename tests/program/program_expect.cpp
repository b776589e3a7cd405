#include "program_expect.h"

#include <gtest/gtest.h>

std::vector<std::string> OpenedLines(int index, const std::string& name, int axes, int buttons, int balls)
{
    return {"Opened Joystick " + std::to_string(index), "Name: " + name,
            "Number of Axes: " + std::to_string(axes), "Number of Buttons: " + std::to_string(buttons),
            "Number of Balls: " + std::to_string(balls)};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

RunResult RunScenario(const std::string& scenario, const std::string& scratchDir, bool trace)
{
    RunSpec setup;
    setup.scenario = scenario;
    setup.scratchDir = scratchDir;
    setup.trace = trace;
    setup.timeoutSeconds = 20;
    return RunProgram(setup);
}

RgbaPicture LoadSnap(const std::string& path)
{
    RgbaPicture image;
    EXPECT_TRUE(ReadPicture(path, image)) << "no snap at " << path;
    return image;
}

RgbaPicture ExpectedView(const ViewFlags& flags)
{
    RgbaPicture view;
    EXPECT_TRUE(ComposeExpectedView(flags, view)) << "pictures unreadable in " << PictureDataDir();
    return view;
}

ViewFlags WithButton(int button)
{
    ViewFlags flags;
    flags.button[button] = true;
    return flags;
}
