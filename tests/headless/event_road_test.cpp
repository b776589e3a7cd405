// One button event from the virtual pad to the window, and the events that share a pass with the
// quit: what the trace and the pictures show beyond the scenario files' runs of the same roads.
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "marker_spots.h"
#include "runtime_quirks.h"
#include "scenario_run.h"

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
        const int x = std::max(c.x, 0);
        const int y = std::max(c.y, 0);
        boxes += " " + std::to_string(x) + "," + std::to_string(y) + "," +
                 std::to_string(std::min(c.x + MARKER_CELL, PAD_WIDTH) - x) + "," +
                 std::to_string(std::min(c.y + MARKER_CELL, PAD_HEIGHT) - y);
    }
    return boxes;
}

// Pad 0, of two axes and six buttons, playing `padScript`; the run ends by itself.
Scenario PadZeroRun(const std::string& stem, const std::string& name, const std::vector<std::string>& padScript,
                    const std::string& after)
{
    Scenario scenario;
    scenario.name = stem;
    scenario.padScript = padScript;
    scenario.transcript = Lines(CountLine(1) + OpenedLines(0, name, 2, 6, 0) + after);
    return scenario;
}

// The event numbers of the trace's polls, in order.
std::vector<int> PolledEvents(const std::string& trace)
{
    std::vector<int> polled;
    for (const TraceRecord& record : ParseTrace(trace))
        if (record.kind == TraceKind::Poll)
            polled.push_back(record.value);
    return polled;
}

// Independent of the composed pictures: the press changed pixels in button 2's box only.
TEST(EventRoad, PressRedrawsOnlyItsButtonsBox)
{
    Scenario scenario = PadZeroRun("press_box", "Road Pad", {"pad 2 6 0 0 Road Pad", "at 3 button 0 2 1", "at 6 quit"},
                                   ButtonLine(0, 2, true));
    scenario.timedLooks = {{2, "bare"}, {3, "b2"}};
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    ASSERT_EQ(outcome.timedLooks.size(), 2U);

    const PictureDiff changed = ComparePictures(outcome.timedLooks[0], outcome.timedLooks[1]);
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
    Scenario scenario = PadZeroRun("press_behind_quit", "Late Pad",
                                   {"pad 2 6 0 0 Late Pad", "at 3 quit", "at 3 button 0 1 1"}, ButtonLine(0, 1, true));
    scenario.timedLooks = {{3, "b1"}};
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    // The order the program polled them in: quit (12), then the press (10).
    EXPECT_EQ(PolledEvents(outcome.result.trace), (std::vector<int>{12, 10}));
}

// The window is drawn whole once (the flip); after that each frame pushes the ten marker boxes and
// nothing else, clipped to the window (the boxes of buttons 4 and 5 reach above it), marks or none.
TEST(EventRoad, EachFramePushesTheTenBoxesClippedToTheWindow)
{
    const std::string TEN_BOXES = TenBoxes();
    const Scenario scenario = PadZeroRun(
        "ten_boxes", "Box Pad",
        {"pad 2 6 0 0 Box Pad", "at 2 button 0 4 1", "at 3 axis 0 0 -32768", "at 5 button 0 4 0", "at 6 quit"},
        ButtonLine(0, 4, true) + ButtonLine(0, 4, false));
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    int flips = 0;
    int updates = 0;
    int frames = 0;
    for (const TraceRecord& record : ParseTrace(outcome.result.trace)) {
        if (record.kind == TraceKind::Flip) {
            ++flips;
            EXPECT_EQ(updates, 0) << "a flip after the first frame";
        } else if (record.kind == TraceKind::Update) {
            ++updates;
            EXPECT_EQ(record.rest, TEN_BOXES) << "update " << updates;
        } else if (record.kind == TraceKind::Frame) {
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
    Scenario scenario;
    scenario.name = "meaningless_inputs";
    scenario.padScript = {
        "pad 4 6 1 0 Quiet Pad", "at 2 hat 0 0 1", "at 3 axis 0 2 -32768", "at 3 axis 0 3 32767", "at 4 hat 0 0 6",
        "at 4 key 97",           "at 8 quit"};
    scenario.timedLooks = {{5, "bare"}};
    scenario.transcript = Lines(CountLine(1) + OpenedLines(0, "Quiet Pad", 4, 6, 0));
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    // The events did arrive: three hat moves (9: the kernel's hat is two axes, and up to
    // right+down moves both), the axis moves (7), key down (2) and up (3), quit (12).
    const std::vector<int> polled = PolledEvents(outcome.result.trace);
    const std::multiset<int> arrived(polled.begin(), polled.end());
    const std::multiset<int> plain = {2, 3, 7, 7, 9, 9, 9, 12};
    const std::multiset<int> repeated = {2, 3, 7, 7, 7, 7, 9, 9, 9, 12};
    EXPECT_EQ(arrived, HasQuirk(Quirk::RepeatsOldAxisValueFirst) ? repeated : plain);
}

}  // namespace
