// One button event from the virtual pad to the text report and the window, and the
// events that share a pass with the quit.
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "marker_spots.h"
#include "program_helpers.h"

namespace {

// Button 2's box, edges included.
constexpr MarkerCorner BUTTON2 = MarkerBoxCorner(4 + 2);
constexpr int BUTTON2_LEFT = BUTTON2.x;
constexpr int BUTTON2_TOP = BUTTON2.y;
constexpr int BUTTON2_RIGHT = BUTTON2.x + MARKER_CELL - 1;
constexpr int BUTTON2_BOTTOM = BUTTON2.y + MARKER_CELL - 1;

// The trace's list of the ten boxes, clipped to the window.
std::string TenBoxes()
{
    std::string boxes = std::to_string(MARKER_BOXES);
    for (int box = 0; box < MARKER_BOXES; ++box) {
        const MarkerCorner c = MarkerBoxCorner(box);
        const int x = std::max(c.x, 0), y = std::max(c.y, 0);
        boxes += " " + std::to_string(x) + "," + std::to_string(y) + "," +
                 std::to_string(std::min(c.x + MARKER_CELL, PAD_WIDTH) - x) + "," +
                 std::to_string(std::min(c.y + MARKER_CELL, PAD_HEIGHT) - y);
    }
    return boxes;
}

std::string PadZeroLines(const std::string& name)
{
    return CountLine(1) + OpenedLines(0, name, 2, 6, 0);
}

TEST(EventRoad, ButtonPressAndReleaseReachReportAndWindow)
{
    ScratchDir scratch;
    const std::string dir = scratch.path;
    const RunResult result = RunScenario("pad 2 6 0 0 Road Pad\n"
                                         "at 2 snap " + dir + "/before.png\n"
                                         "at 3 button 0 2 1\n"
                                         "at 3 snap " + dir + "/pressed.png\n"
                                         "at 6 button 0 2 0\n"
                                         "at 6 snap " + dir + "/released.png\n"
                                         "at 9 quit\n",
                                         dir);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    EXPECT_EQ(result.err, PadZeroLines("Road Pad") + ButtonLine(0, 2, true) + ButtonLine(0, 2, false));

    const RgbaPicture before = LoadSnap(dir + "/before.png");
    const RgbaPicture pressed = LoadSnap(dir + "/pressed.png");
    const RgbaPicture released = LoadSnap(dir + "/released.png");
    const RgbaPicture bare = ExpectedView({});
    const RgbaPicture marked = ExpectedView(WithButton(2));
    EXPECT_EQ(ComparePictures(bare, before).count, 0);
    EXPECT_EQ(ComparePictures(marked, pressed).count, 0);
    EXPECT_EQ(ComparePictures(bare, released).count, 0);

    // Independent of the composed pictures: the press changed pixels in button 2's box only.
    const PictureDiff changed = ComparePictures(before, pressed);
    ASSERT_GT(changed.count, 0) << "the press changed nothing in the window";
    EXPECT_GE(changed.left, BUTTON2_LEFT);
    EXPECT_GE(changed.top, BUTTON2_TOP);
    EXPECT_LE(changed.right, BUTTON2_RIGHT);
    EXPECT_LE(changed.bottom, BUTTON2_BOTTOM);
}

// The quit is queued first; the press behind it is still handled in that last pass,
// written and drawn, before the program ends.
TEST(EventRoad, PressQueuedBehindQuitIsStillHandled)
{
    ScratchDir scratch;
    const std::string dir = scratch.path;
    const RunResult result = RunScenario("pad 2 6 0 0 Late Pad\n"
                                         "at 3 quit\n"
                                         "at 3 button 0 1 1\n"
                                         "at 3 snap " + dir + "/last.png\n",
                                         dir, true);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    EXPECT_EQ(result.err, PadZeroLines("Late Pad") + ButtonLine(0, 1, true));

    // The trace shows the order the program polled them in: quit (12), then the press (10).
    std::vector<std::string> polled;
    for (const std::string& line : Lines(result.trace))
        if (line.rfind("poll ", 0) == 0)
            polled.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(polled, (std::vector<std::string>{"12", "10"}));

    EXPECT_EQ(ComparePictures(ExpectedView(WithButton(1)), LoadSnap(dir + "/last.png")).count, 0);
}

// The window is drawn whole once (the flip); after that each frame pushes the ten marker boxes and
// nothing else, clipped to the window (the boxes of buttons 4 and 5 reach above it), marks or none.
TEST(EventRoad, EachFramePushesTheTenBoxesClippedToTheWindow)
{
    const std::string TEN_BOXES = TenBoxes();
    ScratchDir scratch;
    const RunResult result = RunScenario("pad 2 6 0 0 Box Pad\n"
                                         "at 2 button 0 4 1\n"
                                         "at 3 axis 0 0 -32768\n"
                                         "at 5 button 0 4 0\n"
                                         "at 6 quit\n",
                                         scratch.path, true);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    int flips = 0;
    int updates = 0;
    int frames = 0;
    for (const std::string& line : Lines(result.trace)) {
        const std::string kind = line.substr(0, line.find(' '));
        if (kind == "flip") {
            ++flips;
            EXPECT_EQ(updates, 0) << "a flip after the first frame";
        } else if (kind == "update") {
            ++updates;
            const std::size_t boxes = line.find(' ', line.find(' ') + 1) + 1;
            EXPECT_EQ(line.substr(boxes), TEN_BOXES) << "update " << updates;
        } else if (kind == "frame") {
            ++frames;
            EXPECT_EQ(updates, frames) << "frame " << frames << " did not push its boxes exactly once";
        }
    }
    EXPECT_EQ(flips, 1);
    EXPECT_GE(frames, 6);
}

// Hats, axes past the first two, key releases and keys other than digits: no line, no mark.
TEST(EventRoad, InputsWithoutMeaningChangeNothing)
{
    ScratchDir scratch;
    const std::string dir = scratch.path;
    const RunResult result = RunScenario("pad 4 6 1 0 Quiet Pad\n"
                                         "at 2 hat 0 0 1\n"
                                         "at 3 axis 0 2 -32768\n"
                                         "at 3 axis 0 3 32767\n"
                                         "at 4 hat 0 0 6\n"
                                         "at 4 key 97\n"
                                         "at 5 snap " + dir + "/after.png\n"
                                         "at 8 quit\n",
                                         dir, true);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    EXPECT_EQ(result.err, CountLine(1) + OpenedLines(0, "Quiet Pad", 4, 6, 0));
    EXPECT_EQ(ComparePictures(ExpectedView({}), LoadSnap(dir + "/after.png")).count, 0);
    // The events did arrive: three hat moves (9: the kernel's hat is two axes, and up to
    // right+down moves both), the axis moves (7), key down (2) and up (3), quit (12). SDL2 precedes
    // each axis's first change with an event at its old value.
    std::multiset<int> polled;
    for (const std::string& line : Lines(result.trace))
        if (line.rfind("poll ", 0) == 0)
            polled.insert(std::stoi(line.substr(line.rfind(' ') + 1)));
    const std::multiset<int> classic = {2, 3, 7, 7, 9, 9, 9, 12};
    const std::multiset<int> compat = {2, 3, 7, 7, 7, 7, 9, 9, 9, 12};
    EXPECT_EQ(polled, OnClassicSdl() ? classic : compat);
}

// Joystick 0 refuses to open: the run goes on with the bare picture, and a digit key
// opens another joystick whose buttons are then reported under its number.
TEST(EventRoad, RefusedFirstJoystickLeavesTheRunGoing)
{
    ScratchDir scratch;
    const std::string dir = scratch.path;
    const RunResult result = RunScenario("pad 2 6 0 0 Zero Pad\n"
                                         "pad 3 8 0 1 One Pad\n"
                                         "refuse 0\n"
                                         "at 4 snap " + dir + "/bare.png\n"
                                         "at 6 key 49\n"
                                         "at 9 button 1 5 1\n"
                                         "at 9 snap " + dir + "/marked.png\n"
                                         "at 12 quit\n",
                                         dir);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    EXPECT_EQ(result.err,
              CountLine(2) + FailureLine(0) + OpenedLines(1, "One Pad", 3, 8, 1) + ButtonLine(1, 5, true));
    EXPECT_EQ(ComparePictures(ExpectedView({}), LoadSnap(dir + "/bare.png")).count, 0);
    EXPECT_EQ(ComparePictures(ExpectedView(WithButton(5)), LoadSnap(dir + "/marked.png")).count, 0);
}

}  // namespace
