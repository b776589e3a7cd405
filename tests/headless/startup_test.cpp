// Every way out of start-up, and the plain run ended by a quit: the whole standard
// error, line for line, and the exit status.
#include <gtest/gtest.h>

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
    // Where classic SDL 1.2 does otherwise (status -1: as above).
    std::string classicErr = {};
    int classicStatus = -1;
};

const StartupCase STARTUP_CASES[] = {
    {"PadPictureMissing", ONE_PAD, {"dorvane.png"}, false, {}, "Can't load image set!\n", 1},
    {"ArrowSheetMissing", ONE_PAD, {"arrowed.png"}, false, {}, "Can't load image set!\n", 1},
    {"BullseyeMissing", ONE_PAD, {"bullseye.png"}, false, {}, "Can't load image set!\n", 1},
    {"BullseyeNotAPicture", ONE_PAD, {}, true, {}, "Can't load image set!\n", 1},
    {"NoJoystick", "", {}, false, {}, "No joysticks available.\n", 2},
    // Classic SDL 1.2's dummy driver has no SDL_WINDOWID; nothing there makes it refuse the mode.
    {"NoVideoMode", ONE_PAD, {}, false, {{"SDL_WINDOWID", "nonsense"}},
     "Couldn't set 293x196x24 video mode: Invalid SDL_WINDOWID\n", 1,
     CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0), 0},
    {"NoVideoDriver", ONE_PAD, {}, false, {{"SDL_VIDEODRIVER", "nonexistent"}}, "Can't init SDL!\n", 255},
    {"OnePadUntilQuit", "pad 3 10 1 2 Test  Pad Mk II\nat 5 quit\n", {}, false, {},
     CountLine(1) + OpenedLines(0, "Test  Pad Mk II", 3, 10, 2), 0},
    {"ThreePadsUntilQuit", "pad 2 6 0 0 First\npad 4 12 0 0 Second\npad 6 16 0 0 Third\nat 2 quit\n", {},
     false, {}, CountLine(3) + OpenedLines(0, "First", 2, 6, 0), 0},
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

    const RunResult result = RunProgram(setup);
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_FALSE(result.timedOut) << result.err;
    EXPECT_EQ(result.signal, 0);
    const bool classic = OnClassicSdl() && c.classicStatus >= 0;
    EXPECT_EQ(result.exitStatus, classic ? c.classicStatus : c.expectedStatus) << result.err;
    EXPECT_EQ(result.err, classic ? c.classicErr : c.expectedErr);
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Paths, Startup, testing::ValuesIn(STARTUP_CASES),
                         [](const testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

// SDL turns SIGTERM into a quit: a user's kill ends the run like closing the window.
TEST(StartupSignal, TerminationSignalEndsTheRunNormally)
{
    RunSpec setup;
    setup.scenario = "pad 2 6 0 0 Test Pad\n";
    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Number of Balls: 0"));
    ASSERT_TRUE(Sync(running));
    const RunResult result = Terminate(running);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0));
}

}  // namespace
