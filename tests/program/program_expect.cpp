#include "program_expect.h"

#include <algorithm>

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

RgbImage LoadSnap(const std::string& path)
{
    RgbImage image;
    EXPECT_TRUE(ReadRgbPicture(path, image)) << "no snap at " << path;
    return image;
}

RgbImage ExpectedView(const ViewFlags& flags)
{
    RgbImage view;
    EXPECT_TRUE(ComposeExpectedView(flags, view)) << "pictures unreadable in " << PictureDataDir();
    return view;
}

ViewFlags WithButton(int button)
{
    ViewFlags flags;
    flags.button[button] = true;
    return flags;
}

Box DifferenceBox(const RgbImage& a, const RgbImage& b)
{
    Box box;
    if (a.width != b.width || a.height != b.height)
        return Box{0, 0, -1, -1};
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 3;
            if (std::equal(&a.rgb[at], &a.rgb[at] + 3, &b.rgb[at]))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    if (right >= 0)
        box = Box{left, top, right - left + 1, bottom - top + 1};
    return box;
}
