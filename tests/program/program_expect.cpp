/*
 * Test helpers that run a scenario, read a snap and build the view to compare it with; an
 * unreadable picture is reported as a test failure.
 */
#include "program_expect.h"

#include <gtest/gtest.h>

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
    // EXPECT does not stop the test, so the caller still gets a picture back after a failure.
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
