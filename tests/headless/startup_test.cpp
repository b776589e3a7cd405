// Every way out of start-up, and the plain run ended by a quit: the whole standard
// error, line for line, the exit status, and the order in which it takes and gives back resources.
#include <gtest/gtest.h>

#include <map>

#include "outcome_log.h"
#include "program_helpers.h"

namespace {

constexpr const char* ONE_PAD = "pad 2 6 0 0 Test Pad\nat 3 quit\n";

struct StartupCase {
    const char* name;
    std::string scenario;
    std::vector<std::string> omit;   // pictures left out of the working folder
    bool textAsBullseye;             // a text file in the bullseye's place
    std::vector<std::pair<std::string, std::string>> env;
    std::string expectedErr;
    int expectedStatus;
    std::vector<std::string> expectedCalls;   // ResourceCalls of the run
    // Where classic SDL 1.2 does otherwise (status -1: as above).
    std::string classicErr = {};
    int classicStatus = -1;
    std::vector<std::string> classicCalls = {};
};

// Pictures 0, 1 and 2 are the pad picture, the arrow sheet and the bullseye, as converted.
const std::vector<std::string> NORMAL_END = {"eventstate 1", "open 0", "close 0", "free 0", "free 1", "free 2",
                                             "quit"};

const StartupCase STARTUP_CASES[] = {
    {"PadPictureMissing", ONE_PAD, {"dorvane.png"}, false, {}, "Can't load image set!\n", 1, {"quit"}},
    {"ArrowSheetMissing", ONE_PAD, {"arrowed.png"}, false, {}, "Can't load image set!\n", 1, {"free 0", "quit"}},
    {"BullseyeMissing", ONE_PAD, {"bullseye.png"}, false, {}, "Can't load image set!\n", 1,
     {"free 0", "free 1", "quit"}},
    {"BullseyeNotAPicture", ONE_PAD, {}, true, {}, "Can't load image set!\n", 1, {"free 0", "free 1", "quit"}},
    {"NoJoystick", "", {}, false, {}, "No joysticks available.\n", 2, {"free 0", "free 1", "free 2", "quit"}},
    // Classic SDL 1.2's dummy driver has no SDL_WINDOWID; nothing there makes it refuse the mode.
    {"NoVideoMode", ONE_PAD, {}, false, {{"SDL_WINDOWID", "nonsense"}},
     "Couldn't set 293x196x24 video mode: Invalid SDL_WINDOWID\n", 1, {"quit"},
     CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0), 0, NORMAL_END},
    {"NoVideoDriver", ONE_PAD, {}, false, {{"SDL_VIDEODRIVER", "nonexistent"}}, "Can't init SDL!\n", 255, {}},
    // SDL2 tidies a device's name (inner blanks squeezed); a device has one ball at most.
    {"OnePadUntilQuit", "pad 3 10 1 2 Test  Pad Mk II\nat 5 quit\n", {}, false, {},
     CountLine(1) + OpenedLines(0, "Test Pad Mk II", 3, 10, 1), 0, NORMAL_END,
     CountLine(1) + OpenedLines(0, "Test  Pad Mk II", 3, 10, 1), 0, NORMAL_END},
    {"ThreePadsUntilQuit", "pad 2 6 0 0 First\npad 4 12 0 0 Second\npad 6 16 0 0 Third\nat 2 quit\n", {},
     false, {}, CountLine(3) + OpenedLines(0, "First", 2, 6, 0), 0, NORMAL_END},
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
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    WorkDirSpec pictures;
    pictures.omit = c.omit;
    if (c.textAsBullseye) {
        const std::string text = scratch.path + "/not-a-picture.png";
        ASSERT_TRUE(WriteFile(text, "this is text, not a PNG\n"));
        pictures.replace = {{"bullseye.png", text}};
    }
    RunSpec setup;
    setup.scenario = c.scenario;
    setup.scratchDir = scratch.path;
    setup.workDir = MakeWorkDir(scratch.path, pictures);
    ASSERT_FALSE(setup.workDir.empty());
    setup.env = c.env;
    setup.timeoutSeconds = 20;
    setup.trace = true;

    const RunResult result = RunProgram(setup);
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_FALSE(result.timedOut) << result.err;
    EXPECT_EQ(result.signal, 0);
    const bool classic = OnClassicSdl() && c.classicStatus >= 0;
    EXPECT_EQ(result.exitStatus, classic ? c.classicStatus : c.expectedStatus) << result.err;
    EXPECT_EQ(result.err, classic ? c.classicErr : c.expectedErr);
    EXPECT_EQ(result.out, "");
    // Joystick events are on before a joystick opens; at the end the joystick is closed, the
    // pictures freed and SDL shut down, in that order, and SDL_Quit follows every successful SDL_Init.
    EXPECT_EQ(ResourceCalls(result.trace), classic ? c.classicCalls : c.expectedCalls);
    const auto row = PICTURE_ROWS.find(c.name);
    if (row != PICTURE_ROWS.end())
        RecordOutcome("pictures (whole program)", row->second, Summary(result) + ", \"Can't load image set!\" only");
}

INSTANTIATE_TEST_SUITE_P(Paths, Startup, testing::ValuesIn(STARTUP_CASES),
                         [](const testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

// SDL turns SIGTERM into a quit: a user's kill ends the run like closing the window.
TEST(StartupSignal, TerminationSignalEndsTheRunNormally)
{
    RunSpec setup;
    setup.scenario = "pad 2 6 0 0 Test Pad\n";
    setup.trace = true;
    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Number of Balls: 0"));
    ASSERT_TRUE(Sync(running));
    const RunResult result = Terminate(running);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0));
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
}

}  // namespace
