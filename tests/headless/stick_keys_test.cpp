// Switching the monitored joystick with digit keys, with fall-back, through key
// events queued in the running program. Two pads: 0 and 1.
#include <gtest/gtest.h>

#include "scenario_run.h"

namespace {

constexpr int KEY_A = 97;
constexpr int KEY_SLASH = 47;  // just below '0'
constexpr int KEY_COLON = 58;  // just above '9'
constexpr int KEY_BELOW_KP0 = 255;
constexpr int KEY_KP0 = 256;
constexpr int KEY_KP_PERIOD = 266;  // just above keypad 9
constexpr int KEY_KP_PLUS = 270;
constexpr int KEY_F1 = 282;
constexpr int KEY_LSHIFT = 304;

const std::string PAD0 = OpenedLines(0, "Pad Zero", 2, 6, 0);
const std::string PAD1 = OpenedLines(1, "Pad One", 4, 10, 0);
// Pad One when Pad Zero refuses to open: no SDL 1.2 counts a pad it can't open.
const std::string ONE_ALONE = OpenedLines(0, "Pad One", 4, 10, 0);

struct KeyCase {
    const char* name;
    bool refuseFirst;        // Pad Zero's node is not readable
    std::vector<int> keys;   // key symbols, one every other frame
    int pressOn;             // the pad (in the script's order) monitored in the end, whose button 0 is pressed then
    std::string afterStart;  // lines after the start-up ones
};

const KeyCase KEY_CASES[] = {
    {"MainRowDigitSwitches", false, {'1'}, 1, PAD1 + ButtonLine(1, 0, true)},
    {"KeypadDigitSwitches", false, {KEY_KP0 + 1}, 1, PAD1 + ButtonLine(1, 0, true)},
    {"MissingIndexFallsBack", false, {'1', '7'}, 1, PAD1 + FailureLine(7) + PAD1 + ButtonLine(1, 0, true)},
    {"MissingKeypadIndexFallsBack",
     false,
     {KEY_KP0 + 1, KEY_KP0 + 9},
     1,
     PAD1 + FailureLine(9) + PAD1 + ButtonLine(1, 0, true)},
    {"SameDigitReopens", false, {'0'}, 0, PAD0 + ButtonLine(0, 0, true)},
    {"BackAndForth", false, {'1', KEY_KP0}, 0, PAD1 + PAD0 + ButtonLine(0, 0, true)},
    {"OtherKeysIgnored",
     false,
     {KEY_A, KEY_SLASH, KEY_COLON, KEY_BELOW_KP0, KEY_KP_PERIOD, KEY_KP_PLUS, KEY_F1, KEY_LSHIFT},
     0,
     ButtonLine(0, 0, true)},
    {"RefusedPadLeftOut",
     true,
     {'5', '1'},
     1,
     FailureLine(5) + ONE_ALONE + FailureLine(1) + ONE_ALONE + ButtonLine(0, 0, true)},
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class StickKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(StickKeys, SwitchesAsTheKeysSay)
{
    const KeyCase& c = GetParam();
    Scenario scenario;
    scenario.name = std::string("stick_keys_") + c.name;
    scenario.padScript = {"pad 2 6 0 0 Pad Zero", "pad 4 10 0 0 Pad One"};
    if (c.refuseFirst)
        scenario.padScript.emplace_back("refuse 0");
    int frame = 3;
    for (int key : c.keys) {
        scenario.padScript.push_back("at " + std::to_string(frame) + " key " + std::to_string(key));
        frame += 2;
    }
    scenario.padScript.push_back("at " + std::to_string(frame) + " button " + std::to_string(c.pressOn) + " 0 1");
    scenario.padScript.push_back("at " + std::to_string(frame + 3) + " quit");
    // The press is drawn for whichever pad the keys left monitored.
    scenario.timedLooks = {{frame, "b0"}};
    const std::string start = c.refuseFirst ? CountLine(1) + ONE_ALONE : CountLine(2) + PAD0;
    scenario.transcript = Lines(start + c.afterStart);
    scenario.timeoutSeconds = 20;
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, StickKeys, testing::ValuesIn(KEY_CASES),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

}  // namespace
