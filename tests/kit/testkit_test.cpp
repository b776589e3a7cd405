// The kit and the preload against the real program: what other suites rely on.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "runtime_quirks.h"
#include "scenario_run.h"
#include "testkit.h"
#include "testkit_files.h"

namespace {

int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (const std::string& each : Lines(text))
        count += each == line;
    return count;
}

// The classic runs (classic.*, with the classic library's folder on LD_LIBRARY_PATH) must load
// classic SDL 1.2, and the others sdl12-compat: a compat library under the classic name fails here.
TEST(Testkit, RunsOnTheLibraryItsRunIsNamedFor)
{
    const char* path = std::getenv("LD_LIBRARY_PATH");
    const bool classicRun = path != nullptr && std::string(path).rfind(PADWATCH_CLASSIC_LIB_DIR, 0) == 0;
    EXPECT_STREQ(SdlRuntimeName(CurrentSdlRuntime()), classicRun ? "classic" : "compat")
        << "SDL 1.2." << LoadedSdlPatch() << " loaded";
}

// The chain the quirks are keyed on is the one the program loads: the kit reads it from each
// library's own SDL_GetVersion in this process, scripts/which-sdl.sh from the loader's record of
// the program's run and the files' names.
TEST(Testkit, NamesTheSdlChainAsWhichSdlDoes)
{
    const std::string script = PictureDataDir() + "/../scripts/which-sdl.sh";
    const ToolResult run = RunTool({"bash", script, PadwatchExecutable()},
                                   EnvironmentWith({{"SDL_VIDEODRIVER", "dummy"}}, {"LD_PRELOAD"}), 30);
    const std::string said = "SDL 1.2 library of this run: ";
    std::string line;
    for (const std::string& each : Lines(run.err))
        if (each.rfind(said, 0) == 0)
            line = each.substr(said.size());
    ASSERT_NE(line.find(", /"), std::string::npos) << run.err;
    EXPECT_EQ(line.substr(0, line.find(", /")), LoadedSdlChain());
    EXPECT_EQ(OnSdl3(), line.find(", on SDL3 ") != std::string::npos) << line;
}

TEST(Testkit, KillsARunThatOutlivesItsTimeout)
{
    Scenario scenario;
    scenario.padScript = {"pad 2 6 0 0 P"};  // never quits
    scenario.timeoutSeconds = 1;
    scenario.checkEnd = false;
    const RunResult result = RunScenario(scenario, ScenarioDriver::Dummy).result;
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.exitStatus, -1);
}

TEST(Testkit, BadScenarioAbortsWithStatus99BeforeTheProgramSaysAnything)
{
    Scenario scenario;
    scenario.padScript = {"pad 2 6 0 0 P", "at 2 fly away"};
    scenario.checkEnd = false;
    const RunResult result = RunScenario(scenario, ScenarioDriver::Dummy).result;
    EXPECT_EQ(result.exitStatus, 99);
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 1U) << result.err;
    EXPECT_EQ(lines[0].rfind("vpad: ", 0), 0U) << lines[0];
    EXPECT_NE(lines[0].find("line 2: unknown command 'fly'"), std::string::npos) << lines[0];
    EXPECT_EQ(result.err.find("Joysticks"), std::string::npos);
}

// Live commands, waiting for repeated lines, syncs, a malformed line that must not stop the
// run, and the end by SIGTERM.
TEST(Testkit, DrivesARunningProgramLive)
{
    Scenario scenario;
    scenario.padScript = {"pad 2 6 0 0 Live Pad"};
    RunningProgram running;
    ASSERT_TRUE(StartProgram(scenario, running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Name: Live Pad"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SendCommand(running, "button 0 3 1"));
        ASSERT_TRUE(WaitForLine(running, "STICK0] Joy Button 3 down")) << running.err;
        ASSERT_TRUE(SendCommand(running, "button 0 3 0"));
        ASSERT_TRUE(WaitForLine(running, "STICK0] Joy Button 3 up")) << running.err;
    }
    EXPECT_FALSE(WaitForLine(running, "STICK0] Joy Button 3 down", 0.3)) << "a third press appeared";
    ASSERT_TRUE(SendCommand(running, "no such command"));
    ASSERT_TRUE(SendCommand(running, "button 0 4 1"));
    ASSERT_TRUE(Sync(running));
    // The sync came after the press had been drawn, so its line is already there.
    EXPECT_EQ(CountLines(running.err, "STICK0] Joy Button 4 down"), 1);
    const RunResult result = Terminate(running);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, "kit-1\n");
    EXPECT_NE(result.trace.find("control: unknown command 'no'"), std::string::npos) << result.trace;
}

// The looping timeline repeats; the frame pause can be shortened for soak runs.
TEST(Testkit, LoopRepeatsTheTimelineAtTheGivenPace)
{
    Scenario scenario;
    scenario.padScript = {"pad 2 6 0 0 P", "loop 4", "at 1 button 0 0 1", "at 3 button 0 0 0"};
    scenario.setEnv = {"VPAD_DELAY_MS=1"};
    RunningProgram running;
    ASSERT_TRUE(StartProgram(scenario, running)) << running.result.problem;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(WaitForLine(running, "STICK0] Joy Button 0 down", 5)) << "round " << round;
        ASSERT_TRUE(WaitForLine(running, "STICK0] Joy Button 0 up", 5)) << "round " << round;
    }
    const RunResult result = Terminate(running);
    EXPECT_EQ(result.exitStatus, 0);

    // Every frame is in the trace, in order, and each button change shows up as a poll.
    long frames = 0;
    long polls = 0;
    for (const TraceRecord& record : ParseTrace(result.trace)) {
        if (record.kind == TraceKind::Frame) {
            EXPECT_EQ(record.frame, ++frames);
        }
        polls += record.kind == TraceKind::Poll;
    }
    EXPECT_GE(frames, 80);
    EXPECT_GE(polls, 40);
}

// The trace as the preload writes it: the frame line's number before its time, handles as %p prints
// them, durations after the time; a line still being written when the trace was read, or with a
// negative duration, left out.
TEST(Testkit, TraceRecordsReadEachKindOfLine)
{
    const std::vector<TraceRecord> records = ParseTrace("pads 5 evdev /tmp/vpad a b\n"
                                                        "mode 6 293 196 32 1172 00ff0000 0000ff00 000000ff\n"
                                                        "open 7 3 (nil)\n"
                                                        "open 8 0 0x55d0\n"
                                                        "frame 12 9\n"
                                                        "update 10 4 0 2 0,0,5,5 1,1,2,2\n"
                                                        "poll x 10\n"
                                                        "poll 11 12\n"
                                                        "free 12 0x66\n"
                                                        "flip 13 7\n"
                                                        "poll 14 10 3\n"
                                                        "update 15 -1 0 0\n"
                                                        "frame 13 ");
    ASSERT_EQ(records.size(), 10U);
    EXPECT_EQ(records[0].kind, TraceKind::Pads);
    EXPECT_EQ(records[0].rest, "/tmp/vpad a b");
    EXPECT_EQ(records[1].kind, TraceKind::Mode);
    EXPECT_EQ(records[1].value, 32);
    EXPECT_EQ(records[2].value, 3);
    EXPECT_EQ(records[2].handle, "(nil)");
    EXPECT_EQ(records[3].handle, "0x55d0");
    EXPECT_EQ(records[4].kind, TraceKind::Frame);
    EXPECT_EQ(records[4].frame, 12);
    EXPECT_EQ(records[4].ns, 9);
    EXPECT_EQ(records[5].ns, 10);
    EXPECT_EQ(records[5].tookNs, 4);
    EXPECT_EQ(records[5].rest, "2 0,0,5,5 1,1,2,2");
    EXPECT_EQ(records[6].kind, TraceKind::Poll);
    EXPECT_EQ(records[6].ns, 11);
    EXPECT_EQ(records[6].value, 12);
    EXPECT_EQ(records[7].kind, TraceKind::Free);
    EXPECT_EQ(records[7].handle, "0x66");
    EXPECT_EQ(records[8].kind, TraceKind::Flip);
    EXPECT_EQ(records[8].tookNs, 7);
    EXPECT_EQ(records[9].button, 3) << "a joystick button's poll names its button";
    EXPECT_EQ(records[6].button, -1);
}

// A profile pad as the drivers see it: the override name, raw kernel events, the n-th button in
// the drivers' order. Keys below BTN_MISC are buttons to SDL2 but not to classic SDL 1.2.
TEST(Testkit, ProfilePadsReachTheProgramThroughTheLinuxDriver)
{
    ScratchDir scratch;
    // BTN_SOUTH, BTN_EAST and KEY_MENU (0x8b); ABS_X and ABS_Y -512..511, resting in the middle.
    ASSERT_TRUE(WriteFile(scratch.path + "/kit.evemu", "# EVEMU 1.3\n"
                                                       "N: Kit Profile Pad\n"
                                                       "I: 0003 1234 0001 0100\n"
                                                       "B: 00 0b 00 00 00 00 00 00 00\n"
                                                       "B: 01 00 00 00 00 00 00 00 00\n"
                                                       "B: 01 00 00 00 00 00 00 00 00\n"
                                                       "B: 01 00 08 00 00 00 00 00 00\n"
                                                       "B: 01 00 00 00 00 00 00 00 00\n"
                                                       "B: 01 00 00 00 00 00 00 03 00\n"
                                                       "B: 03 03 00 00 00 00 00 00 00\n"
                                                       "A: 00 -512 511 0 0 0\n"
                                                       "A: 01 -512 511 0 0 0\n"));
    Scenario scenario;
    scenario.padScript = {"profile kit Renamed  Pad", "at 2 evkey 0 BTN_EAST 1", "at 3 button 0 0 1",
                          "at 4 evkey 0 KEY_MENU 1",  "at 4 evkey 0 BTN_EAST 0", "at 6 quit"};
    scenario.setEnv = {"VPAD_PADS=" + scratch.path};
    const bool tidies = HasQuirk(Quirk::TidiesPadNames);
    const bool lowKeys = HasQuirk(Quirk::CountsLowKeysAsButtons);
    const std::string expected = CountLine(1) +
                                 OpenedLines(0, tidies ? "Renamed Pad" : "Renamed  Pad", 2, lowKeys ? 3 : 2, 0) +
                                 ButtonLine(0, 1, true) + ButtonLine(0, 0, true) +
                                 (lowKeys ? ButtonLine(0, 2, true) : "") + ButtonLine(0, 1, false);
    scenario.transcript = Lines(expected);
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
}

// A user's own `evemu-describe` output, unchanged and with no key file, is a profile: the program
// describes the pad and reports its buttons.
TEST(Testkit, AUsersEvemuDescribeOutputIsAProfileAsItIs)
{
    ScratchDir scratch;
    ASSERT_TRUE(
        WriteFile(scratch.path + "/mine.evemu", ReadFile(std::string(KIT_DIR) + "/evemu-describe-xbox360.txt")));
    Scenario scenario;
    scenario.padScript = {"profile mine", "at 2 evkey 0 BTN_NORTH 1", "at 4 evkey 0 BTN_NORTH 0", "at 6 quit"};
    scenario.setEnv = {"VPAD_PADS=" + scratch.path};
    const std::string name = HasQuirk(Quirk::TidiesPadNames) ? "Xbox 360 Controller" : "Microsoft X-Box 360 pad";
    scenario.transcript = Lines(CountLine(1) + OpenedLines(0, name, 6, 11, 0) + ButtonLine(0, 2, true) +
                                ButtonLine(0, 2, false));
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
}

TEST(Testkit, AMissingProfileAbortsAndNoInputFolderIsLeftBehind)
{
    Scenario scenario;
    scenario.padScript = {"profile no_such_pad"};
    scenario.checkEnd = false;
    RunResult result = RunScenario(scenario, ScenarioDriver::Dummy).result;
    EXPECT_EQ(result.exitStatus, 99);
    EXPECT_NE(result.err.find("vpad: can't read profile"), std::string::npos) << result.err;

    // A profile or key file that doesn't parse aborts the same way, naming the file.
    ScratchDir pads;
    const std::string description = ReadFile(std::string(KIT_DIR) + "/evemu-describe-xbox360.txt");
    const std::pair<std::string, std::string> broken[] = {
        {"name Old Format Pad\nid 0x03 0 0 0\n", ""},
        {description, "[rest]\nABS_Z=256\n"},
    };
    for (const auto& [evemu, keys] : broken) {
        ASSERT_TRUE(WriteFile(pads.path + "/bad.evemu", evemu));
        ASSERT_TRUE(keys.empty() || WriteFile(pads.path + "/bad.ini", keys));
        scenario.padScript = {"profile bad", "at 2 quit"};
        scenario.setEnv = {"VPAD_PADS=" + pads.path};
        result = RunScenario(scenario, ScenarioDriver::Dummy).result;
        EXPECT_EQ(result.exitStatus, 99) << result.err;
        // One line, naming the file (and the line libevemu refused).
        const std::string file = pads.path + (keys.empty() ? "/bad.evemu:1: " : "/bad.ini: ");
        EXPECT_EQ(result.err.rfind("vpad: " + file, 0), 0U) << result.err;
        EXPECT_EQ(Lines(result.err).size(), 1U) << result.err;
    }
    // The pads' testbed is made in one of the test's own folders (TMPDIR), so the kit's removal
    // of its scratch folder can't hide one the preload left.
    ScratchDir parent;
    scenario.padScript = {"pad 2 6 0 0 P", "at 2 quit"};
    scenario.setEnv = {"TMPDIR=" + parent.path};
    result = RunScenario(scenario, ScenarioDriver::Dummy).result;
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string folder;
    for (const TraceRecord& record : ParseTrace(result.trace))
        if (record.kind == TraceKind::Pads)
            folder = record.rest;
    ASSERT_FALSE(folder.empty()) << result.trace;
    EXPECT_EQ(folder.rfind(parent.path + "/", 0), 0U) << folder;
    struct stat info;
    EXPECT_NE(stat(folder.c_str(), &info), 0) << folder << " is still there";
}

// The scenario language as one library and driver read it: quirk lines count only where the quirk
// holds, an x11-only quirk never under the dummy driver.
constexpr const char* QUIRK_TEXT = "if tidies-pad-names: pad 2 6 0 0 Tidied\n"
                                   "unless tidies-pad-names: pad 2 6 0 0 Kept\n"
                                   "at 4 button 0 2 1\n"
                                   "at 4 look b2 up\n"
                                   "if takes-display-depth: surface 32\n"
                                   "unless takes-display-depth: surface 24\n"
                                   "exit 0\n"
                                   "--- stderr\n"
                                   "Joysticks:  1\n"
                                   "if tidies-pad-names: Name: Tidied\n"
                                   "unless tidies-pad-names: Name: Kept\n";

struct ParseCase {
    const char* name;
    std::string text;
    SdlRuntime runtime;
    ScenarioDriver driver;
    std::vector<std::string> read;  // what the scenario holds (ScenarioDigest); empty when refused
    std::string error = {};
};

std::vector<std::string> ScenarioDigest(const Scenario& scenario)
{
    std::vector<std::string> digest;
    for (const std::string& line : scenario.padScript)
        digest.push_back("script " + line);
    for (const TimedLook& look : scenario.timedLooks)
        digest.push_back("look at " + std::to_string(look.frame) + ": " + look.marks);
    for (const ScenarioStep& step : scenario.steps)
        digest.push_back("step " + step.verb + " " + step.text);
    digest.push_back("exit " + std::to_string(scenario.exitStatus));
    for (const std::string& line : scenario.transcript)
        digest.push_back("stderr " + line);
    return digest;
}

const ParseCase PARSE_CASES[] = {
    {"CompatDummy",
     QUIRK_TEXT,
     SdlRuntime::Compat,
     ScenarioDriver::Dummy,
     {"script pad 2 6 0 0 Tidied", "script at 4 button 0 2 1", "look at 4: b2 up", "step surface 24", "exit 0",
      "stderr Joysticks:  1", "stderr Name: Tidied"}},
    {"ClassicDummy",
     QUIRK_TEXT,
     SdlRuntime::Classic,
     ScenarioDriver::Dummy,
     {"script pad 2 6 0 0 Kept", "script at 4 button 0 2 1", "look at 4: b2 up", "step surface 24", "exit 0",
      "stderr Joysticks:  1", "stderr Name: Kept"}},
    {"ClassicX11",
     QUIRK_TEXT,
     SdlRuntime::Classic,
     ScenarioDriver::X11,
     {"script pad 2 6 0 0 Kept", "script at 4 button 0 2 1", "look at 4: b2 up", "step surface 32", "exit 0",
      "stderr Joysticks:  1", "stderr Name: Kept"}},
    {"UnknownQuirk",
     "pad 2 6 0 0 P\nunless no-such-quirk: exit 0\n--- stderr\n",
     SdlRuntime::Compat,
     ScenarioDriver::Dummy,
     {},
     "t:2: unknown quirk 'no-such-quirk'"},
    {"MalformedExit",
     "exit zero\n--- stderr\n",
     SdlRuntime::Compat,
     ScenarioDriver::Dummy,
     {},
     "t:1: exit takes one number"},
    {"UnknownLine",
     "pad 2 6 0 0 P\nfly away\nexit 0\n--- stderr\n",
     SdlRuntime::Classic,
     ScenarioDriver::X11,
     {},
     "t:2: unknown line 'fly away'"},
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScenarioText : public testing::TestWithParam<ParseCase> {};

TEST_P(ScenarioText, ReadsAsTheLibraryAndDriverSay)
{
    const ParseCase& c = GetParam();
    Scenario scenario;
    std::string error;
    const bool read = ParseScenario(c.text, "t", c.runtime, c.driver, scenario, error);
    EXPECT_EQ(read, c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
    if (read) {
        EXPECT_EQ(ScenarioDigest(scenario), c.read);
    }
}

INSTANTIATE_TEST_SUITE_P(Parse, ScenarioText, testing::ValuesIn(PARSE_CASES),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

}  // namespace
