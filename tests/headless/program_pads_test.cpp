// The real program with unusual pads, extreme values, a pad unplugged, and every key.
#include <gtest/gtest.h>

#include "observed.h"
#include "program_helpers.h"
#include "runtime_quirks.h"
#include "scenario_run.h"

namespace {

// The pad script run until its own quit, each frame pause cut to 1 ms.
Scenario PadRun(const std::string& script, const std::string& report, double timeoutSeconds = 30)
{
    Scenario scenario;
    scenario.name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    scenario.padScript = Lines(script);
    scenario.setEnv = {"VPAD_DELAY_MS=1"};
    scenario.transcript = Lines(report);
    scenario.timeoutSeconds = timeoutSeconds;
    return scenario;
}

// ---- pads without axes or buttons ----

// Both Linux drivers, scanning /dev/input, take an evdev device for a joystick only with ABS_X and
// ABS_Y and a joystick button (SDL2 also takes right-stick or pedal axes, but not X, Y and Z without
// keys, which it counts as an accelerometer): barer devices are no joysticks, and the program says
// so. Through udev (SDL2's default) SDL2 takes udev's word instead: ID_INPUT_JOYSTICK for buttons
// in the joystick range, ID_INPUT_ACCELEROMETER (X, Y, Z without keys), which it opens as a
// joystick too.
struct BarePadCase {
    const char* name;
    int axes;
    int buttons;
    const char* commands;       // "at" lines after the pad line
    const char* expectedLines;  // the whole standard error, scanning
    int expectedStatus;
    const char* udevLines;  // through udev, when it differs
    int udevStatus;
};

constexpr char NO_JOYSTICKS[] = "No joysticks available.\n";

const BarePadCase BARE_PADS[] = {
    {"no axes and no buttons", 0, 0, "at 3 quit\n", NO_JOYSTICKS, 2, nullptr, 0},
    {"no buttons, axes moved", 4, 0, "at 2 axis 0 0 -32768\nat 2 axis 0 3 32767\nat 4 quit\n", NO_JOYSTICKS, 2,
     "Joysticks:  1\nOpened Joystick 0\nName: Bare Pad\nNumber of Axes: 4\nNumber of Buttons: 0\nNumber of Balls: 0\n",
     0},
    {"no axes, buttons pressed", 0, 3, "at 2 button 0 2 1\nat 3 button 0 2 0\nat 5 quit\n", NO_JOYSTICKS, 2,
     "Joysticks:  1\nOpened Joystick 0\nName: Bare Pad\nNumber of Axes: 0\nNumber of Buttons: 3\nNumber of Balls: 0\n"
     "STICK0] Joy Button 2 down\nSTICK0] Joy Button 2 up\n",
     0},
    {"two axes and one button, pressed", 2, 1, "at 2 button 0 0 1\nat 3 button 0 0 0\nat 5 quit\n",
     "Joysticks:  1\nOpened Joystick 0\nName: Bare Pad\nNumber of Axes: 2\nNumber of Buttons: 1\n"
     "Number of Balls: 0\nSTICK0] Joy Button 0 down\nSTICK0] Joy Button 0 up\n",
     0, nullptr, 0},
};

void PrintTo(const BarePadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where SDL2 takes a pad whose keys reach BTN_DIGI's pen keys for a tablet, the program finds none.
void ExpectNoJoystick(const std::string& padLine)
{
    Scenario run = PadRun(padLine + "at 3 quit\n", "No joysticks available.\n");
    run.exitStatus = 2;
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    PrintObserved("pads", "a pad whose buttons reach BTN_DIGI, on SDL2 2.32",
                  Summary(outcome.result) + ", a tablet to SDL2: \"No joysticks available.\"");
}

class BarePads : public testing::TestWithParam<BarePadCase> {};

// Classic SDL 1.2 always scans; SDL2 goes through udev unless told not to (the container path).
void RunBarePad(const BarePadCase& c, bool udev)
{
    // SDL2 2.32 sorts devices as udev does on both paths: the buttons-only device is a joystick, the
    // accelerometer-like one none.
    const bool alike = HasQuirk(Quirk::SortsPadsAlikeOnBothPaths);
    const bool byUdev = CurrentSdlRuntime() == SdlRuntime::Compat && c.udevLines != nullptr &&
                        (alike ? c.buttons > 0 : udev);
    const std::string scenario = "pad " + std::to_string(c.axes) + " " + std::to_string(c.buttons) + " 0 0 Bare Pad\n" +
                                 c.commands;
    Scenario run = PadRun(scenario, byUdev ? c.udevLines : c.expectedLines);
    run.exitStatus = byUdev ? c.udevStatus : c.expectedStatus;
    if (!udev)
        run.setEnv.emplace_back("SDL_JOYSTICK_DISABLE_UDEV=1");
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    PrintObserved("pads", std::string(c.name) + (udev ? "" : ", udev off"),
                  Summary(result) + (run.exitStatus == 2 ? ", the device is no joystick to SDL: "
                                                           "\"No joysticks available.\""
                                                         : ", described, only the scripted button lines"));
}

TEST_P(BarePads, AreNoJoysticksUnlessTheyHaveTwoAxesAndAButton)
{
    RunBarePad(GetParam(), true);
}

TEST_P(BarePads, OnTheContainerPathAreNoJoysticksUnlessTheyHaveTwoAxesAndAButton)
{
    RunBarePad(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(ProgramPads, BarePads, testing::ValuesIn(BARE_PADS), CaseParamName<BarePadCase>);

// ---- 255 buttons: the highest ones are reported, never shown ----

TEST(ProgramPads, HighButtonsOfA255ButtonPadAreReportedButNeverShown)
{
    const int high[] = {6, 7, 100, 128, 200, 253, 254};
    std::string scenario = "pad 2 255 0 0 Many Buttons\n";
    if (HasQuirk(Quirk::TakesPenKeysForATablet)) {
        ExpectNoJoystick(scenario);
        return;
    }
    std::string expected = CountLine(1) + OpenedLines(0, "Many Buttons", 2, 255, 0);
    for (int b : high) {
        scenario += "at 2 button 0 " + std::to_string(b) + " 1\n";
        expected += ButtonLine(0, b, true);
    }
    for (int b : high) {
        scenario += "at 5 button 0 " + std::to_string(b) + " 0\n";
        expected += ButtonLine(0, b, false);
    }
    scenario += "at 7 quit\n";
    Scenario run = PadRun(scenario, expected);
    run.timedLooks = {{3, "bare"}};
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    PrintObserved("pads", "255 buttons, buttons 6 to 254 held",
                  Summary(result) + ", \"Number of Buttons: 255\", a line for each of 6..254 down and up, "
                                    "window shows no mark while they are held");
}

// ---- axis numbers far above 1 and the extreme values ----

// A kernel device has at most 55 axes besides its hats' (ABS_X up to ABS_MAX - 1, which is
// where both drivers stop), so that is the most a pad here has.

TEST(ProgramPads, ExtremeAxisValuesAndHighAxisNumbers)
{
    const std::string scenario = "pad 55 1 0 0 Many Axes\n"
                                 "at 2 axis 0 2 -32768\nat 2 axis 0 28 32767\nat 2 axis 0 54 -32768\n"
                                 "at 5 axis 0 0 -32768\nat 5 axis 0 1 -32768\n"
                                 "at 8 axis 0 0 32767\nat 8 axis 0 1 32767\n"
                                 "at 11 quit\n";
    Scenario run = PadRun(scenario, CountLine(1) + OpenedLines(0, "Many Axes", 55, 1, 0));
    // Axes 2, 28, 54 at the extremes, then axes 0 and 1 at -32768, then at 32767.
    run.timedLooks = {{3, "bare"}, {6, "up left"}, {9, "down right"}};
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    PrintObserved("pads", "55 axes: axes 2, 28, 54 and axes 0, 1 at -32768 and 32767",
                  Summary(result) + ", high axes show nothing; -32768 shows up+left, 32767 down+right; no lines");
}

// ---- a pad unplugged while monitored, then digits ----

// sdl12-compat keeps the pads it enumerated at start-up: opening an unplugged pad's index still
// succeeds, with its old name and counts, and that handle never sends an event. The program reports
// what SDL answers; only an index that never existed gets the failure line and the fall-back.
// Classic SDL 1.2's Linux driver keeps the index counted but can't open it again (the device is
// gone), and sends nothing on unplugging: the held button stays down, and the fall-back to an
// unplugged pad fails too.
TEST(ProgramPads, UnpluggedPadThenDigitsKeepsRunning)
{
    const std::string scenario = "pad 2 4 0 0 First Pad\npad 2 5 0 0 Second Pad\n"
                                 "at 2 button 0 1 1\n"
                                 "at 3 detach 0\n"  // held button 1 is released by the unplugging
                                 "at 5 key 48\n"    // the unplugged pad's own digit
                                 "at 7 key 49\n"    // the pad still plugged in
                                 "at 9 button 1 3 1\nat 10 button 1 3 0\n"
                                 "at 11 detach 1\n"
                                 "at 13 key 48\n"
                                 "at 15 key 50\n"  // never existed: failure line, then the fall-back
                                 "at 17 key 49\n"
                                 "at 19 quit\n";
    const std::string first = OpenedLines(0, "First Pad", 2, 4, 0);
    const std::string second = OpenedLines(1, "Second Pad", 2, 5, 0);
    const bool released = HasQuirk(Quirk::ReleasesHeldButtonsOnUnplug);
    // Where an unplugged pad can't be opened, a failed fall-back leaves nothing monitored.
    const bool opens = HasQuirk(Quirk::OpensUnpluggedPads);
    const std::string expected = CountLine(2) + first + ButtonLine(0, 1, true) +
                                 (released ? ButtonLine(0, 1, false) : "") +
                                 (opens ? first : FailureLine(0) + FailureLine(0)) + second + ButtonLine(1, 3, true) +
                                 ButtonLine(1, 3, false) + (opens ? first : FailureLine(0) + FailureLine(1)) +
                                 FailureLine(2) + (opens ? first : "") + (opens ? second : FailureLine(1));
    const ScenarioOutcome outcome = RunScenario(PadRun(scenario, expected), ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    PrintObserved("pads", "pad unplugged while monitored, then digits 0, 1, (unplug 1) 0, 2, 1",
                  Summary(result) +
                      (!opens ? "; no up line on unplugging; an unplugged index can't be opened, nor its fall-back: "
                                "\"Couldn't open joystick 0\" twice, nothing open until digit 1; the run goes on"
                              : "; the held button's up line on unplugging; SDL still opens an unplugged "
                                "index (old name and counts, no events), so it is described again; index 2 "
                                "gets \"Couldn't open joystick 2\" and the fall-back; the run goes on"));
}

// ---- every key symbol SDL 1.2 can send ----

TEST(ProgramKeys, OnlyDigitsOfEitherRowAct)
{
    constexpr int SDLK_LAST_12 = 323;  // SDL 1.2's key symbols are 0 .. SDLK_LAST - 1
    std::string scenario = "pad 2 4 0 0 Pad Zero\npad 2 4 0 0 Pad One\n";
    std::string expected = CountLine(2) + OpenedLines(0, "Pad Zero", 2, 4, 0);
    int current = 0;
    int acted = 0;
    for (int sym = 0; sym < SDLK_LAST_12; ++sym) {
        scenario += "at " + std::to_string(sym + 1) + " key " + std::to_string(sym) + "\n";
        int digit = -1;
        if (sym >= 48 && sym <= 57)
            digit = sym - 48;
        if (sym >= 256 && sym <= 265)
            digit = sym - 256;
        if (digit < 0)
            continue;
        ++acted;
        if (digit <= 1) {
            expected += OpenedLines(digit, digit == 0 ? "Pad Zero" : "Pad One", 2, 4, 0);
            current = digit;
        } else {
            expected += FailureLine(digit) + OpenedLines(current, current == 0 ? "Pad Zero" : "Pad One", 2, 4, 0);
        }
    }
    // The last digit keys leave pad 1 monitored: its button lines carry its number.
    scenario += "at " + std::to_string(SDLK_LAST_12 + 1) + " button 1 0 1\n";
    scenario += "at " + std::to_string(SDLK_LAST_12 + 3) + " quit\n";
    expected += ButtonLine(1, 0, true);

    const ScenarioOutcome outcome = RunScenario(PadRun(scenario, expected, 60), ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    PrintObserved("keys", "every SDL 1.2 key symbol 0..322, one per frame",
                  Summary(result) + ", only the " + std::to_string(acted) +
                      " digit keys (48-57, 256-265) wrote anything: switch, or failure and fall-back; "
                      "the other " +
                      std::to_string(SDLK_LAST_12 - acted) + " did nothing");
}

}  // namespace
