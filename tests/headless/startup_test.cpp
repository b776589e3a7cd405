// Every way out of start-up, and the plain run ended by a quit: the whole standard
// error, line for line, the exit status, and the order in which it takes and gives back resources.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "observed.h"
#include "program_helpers.h"
#include "runtime_quirks.h"
#include "scenario_run.h"

namespace {

const std::vector<std::string> ONE_PAD = {"pad 2 6 0 0 Test Pad", "at 3 quit"};

struct StartupEnd {
    std::string err;
    int status;
    std::vector<std::string> calls;  // ResourceCalls of the run
};

struct StartupCase {
    const char* name;
    std::vector<std::string> padScript;
    std::vector<std::string> omit;  // pictures left out of the working folder
    bool textAsBullseye;            // a text file in the bullseye's place
    std::vector<std::string> env;   // NAME=VALUE
    StartupEnd end;
    // Where the library shows this quirk, the run ends as `withQuirk` instead.
    std::optional<Quirk> quirk = std::nullopt;
    StartupEnd withQuirk = {};
};

const std::string TEST_PAD_LINES = CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0);

const StartupCase STARTUP_CASES[] = {
    {"PadPictureMissing", ONE_PAD, {"dorvane.png"}, false, {}, {"Can't load image set!\n", 1, {"quit"}}},
    {"ArrowSheetMissing", ONE_PAD, {"arrowed.png"}, false, {}, {"Can't load image set!\n", 1, {"free 0", "quit"}}},
    {"BullseyeMissing",
     ONE_PAD,
     {"bullseye.png"},
     false,
     {},
     {"Can't load image set!\n", 1, {"free 0", "free 1", "quit"}}},
    {"BullseyeNotAPicture", ONE_PAD, {}, true, {}, {"Can't load image set!\n", 1, {"free 0", "free 1", "quit"}}},
    {"NoJoystick", {}, {}, false, {}, {"No joysticks available.\n", 2, {"free 0", "free 1", "free 2", "quit"}}},
    // Where the dummy driver never reads SDL_WINDOWID, nothing makes it refuse the mode.
    {"NoVideoMode",
     ONE_PAD,
     {},
     false,
     {"SDL_WINDOWID=nonsense"},
     {TEST_PAD_LINES, 0, NORMAL_END},
     Quirk::DummyVideoReadsWindowId,
     {"Couldn't set 293x196x24 video mode: Invalid SDL_WINDOWID\n", 1, {"quit"}}},
    {"NoVideoDriver", ONE_PAD, {}, false, {"SDL_VIDEODRIVER=nonexistent"}, {"Can't init SDL!\n", 255, {}}},
    // A device has one ball at most.
    {"OnePadUntilQuit",
     {"pad 3 10 1 2 Test  Pad Mk II", "at 5 quit"},
     {},
     false,
     {},
     {CountLine(1) + OpenedLines(0, "Test  Pad Mk II", 3, 10, 1), 0, NORMAL_END},
     Quirk::TidiesPadNames,
     {CountLine(1) + OpenedLines(0, "Test Pad Mk II", 3, 10, 1), 0, NORMAL_END}},
    {"ThreePadsUntilQuit",
     {"pad 2 6 0 0 First", "pad 4 12 0 0 Second", "pad 6 16 0 0 Third", "at 2 quit"},
     {},
     false,
     {},
     {CountLine(3) + OpenedLines(0, "First", 2, 6, 0), 0, NORMAL_END}},
};

// The robustness table's rows of a missing picture.
const std::map<std::string, std::string> PICTURE_ROWS = {
    {"PadPictureMissing", "pad picture missing"},
    {"ArrowSheetMissing", "arrow sheet missing"},
    {"BullseyeMissing", "bullseye missing"},
};

void PrintTo(const StartupCase& c, std::ostream* os)
{
    *os << c.name;
}

class Startup : public testing::TestWithParam<StartupCase> {};

TEST_P(Startup, WritesItsLinesAndEndsWithItsStatus)
{
    const StartupCase& c = GetParam();
    const StartupEnd& end = c.quirk && HasQuirk(*c.quirk) ? c.withQuirk : c.end;
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    Scenario scenario;
    scenario.name = std::string("startup_") + c.name;
    scenario.padScript = c.padScript;
    scenario.leftOut = c.omit;
    if (c.textAsBullseye) {
        const std::string text = scratch.path + "/not-a-picture.png";
        ASSERT_TRUE(WriteFile(text, "this is text, not a PNG\n"));
        scenario.replaced = {{"bullseye.png", text}};
    }
    scenario.setEnv = c.env;
    scenario.timeoutSeconds = 20;
    scenario.exitStatus = end.status;
    scenario.transcript = Lines(end.err);

    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    // Joystick events are on before a joystick opens; at the end the joystick is closed, the
    // pictures freed and SDL shut down, in that order, and SDL_Quit follows every successful SDL_Init.
    EXPECT_EQ(ResourceCalls(outcome.result.trace), end.calls);
    const auto row = PICTURE_ROWS.find(c.name);
    if (row != PICTURE_ROWS.end())
        PrintObserved("pictures (whole program)", row->second,
                      Summary(outcome.result) + ", \"Can't load image set!\" only");
}

INSTANTIATE_TEST_SUITE_P(Paths, Startup, testing::ValuesIn(STARTUP_CASES),
                         [](const testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

// SDL turns SIGTERM into a quit: a user's kill ends the run like closing the window.
TEST(StartupSignal, TerminationSignalEndsTheRunNormally)
{
    Scenario scenario;
    scenario.name = "startup_sigterm";
    scenario.padScript = {"pad 2 6 0 0 Test Pad"};
    scenario.steps = {{"wait", "Number of Balls: 0"},
                      {"call", "a frame after the lines",
                       [](RunningProgram& running, std::string& why) {
                           why = "no sync";
                           return Sync(running);
                       }},
                      {"close", ""}};
    scenario.transcript = Lines(TEST_PAD_LINES);
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_EQ(ResourceCalls(outcome.result.trace), NORMAL_END);
}

}  // namespace
