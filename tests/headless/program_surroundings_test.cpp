// The real program when what surrounds it misbehaves: a report reader that stalls or goes away.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "outcome_log.h"
#include "program_helpers.h"
#include "testkit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FLOOD_BUTTONS = 32;
const std::string FLOOD_NAME = "Flood Pad";
const std::string DROP_NOTICE_START = "Dropped ";
const std::string DROP_NOTICE_END = " lines of the report: its reader fell behind.";

const std::vector<std::string> NORMAL_END = {"eventstate 1", "open 0", "close 0", "free 0", "free 1", "free 2",
                                             "quit"};

// Every frame presses or releases all 32 buttons: 32 report lines a frame, for ever. (Two axes,
// untouched: the Linux drivers take no device without ABS_X and ABS_Y for a joystick.)
std::string FloodScenario()
{
    std::string scenario = "pad 2 " + std::to_string(FLOOD_BUTTONS) + " 0 0 " + FLOOD_NAME + "\nloop 2\n";
    for (int frame = 1; frame <= 2; ++frame)
        for (int b = 0; b < FLOOD_BUTTONS; ++b)
            scenario += "at " + std::to_string(frame) + " button 0 " + std::to_string(b) + (frame == 1 ? " 1\n" : " 0\n");
    return scenario;
}

std::string FloodHeader()
{
    return CountLine(1) + OpenedLines(0, FLOOD_NAME, 2, FLOOD_BUTTONS, 0);
}

// The n-th button line of the flood (from 0).
std::string FloodLine(long n)
{
    return ButtonLine(0, static_cast<int>(n % FLOOD_BUTTONS), (n / FLOOD_BUTTONS) % 2 == 0);
}

long LastFrame(const RunningProgram& running)
{
    long last = 0;
    std::istringstream trace(ReadFile(running.tracePath));
    for (std::string word; trace >> word;) {
        if (word == "frame")
            trace >> last;
    }
    return last;
}

// Whether fd 2 of the running program is non-blocking (its open file description is the shell's).
bool ReportNonBlocking(pid_t pid)
{
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/2");
    for (std::string word; info >> word;) {
        if (word == "flags:") {
            std::string octal;
            info >> octal;
            return (std::stoul(octal, nullptr, 8) & O_NONBLOCK) != 0;
        }
    }
    return false;
}

// Button events the program polled, by the trace: each one owes the report a line.
long ButtonEvents(const std::string& trace)
{
    long events = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, type;
        long long ns;
        if (words >> kind >> ns >> type && kind == "poll" && (type == "10" || type == "11"))
            ++events;
    }
    return events;
}

struct FloodCheck {
    long lines = 0;            // button lines seen
    long dropped = 0;          // the sum of the drop notices
    int notices = 0;
    std::string problem;       // the first line out of sequence
};

// Checks the report past its header: the flood's lines in order, where each drop notice stands in
// for exactly the lines it counts, and every line whole.
FloodCheck CheckFlood(const std::string& err)
{
    FloodCheck check;
    const std::string header = FloodHeader();
    if (err.compare(0, header.size(), header) != 0) {
        check.problem = "the header differs: " + FirstDifference(header, err.substr(0, header.size()));
        return check;
    }
    long next = 0;
    for (const std::string& line : Lines(err.substr(header.size()))) {
        if (line.rfind(DROP_NOTICE_START, 0) == 0 && line.size() > DROP_NOTICE_START.size() + DROP_NOTICE_END.size() &&
            line.compare(line.size() - DROP_NOTICE_END.size(), DROP_NOTICE_END.size(), DROP_NOTICE_END) == 0) {
            const long count = std::stol(line.substr(DROP_NOTICE_START.size()));
            check.dropped += count;
            ++check.notices;
            next += count;
            continue;
        }
        if (line + "\n" != FloodLine(next)) {
            check.problem = "button line " + std::to_string(next) + " should read \"" + FloodLine(next) +
                            "\" but reads \"" + line + "\"";
            return check;
        }
        ++next;
        ++check.lines;
    }
    if (!err.empty() && err.back() != '\n')
        check.problem = "the last line is cut";
    return check;
}

RunSpec FloodRun(const std::vector<std::pair<std::string, std::string>>& env = {})
{
    RunSpec setup;
    setup.scenario = FloodScenario();
    setup.trace = true;
    setup.env = env;
    return setup;
}

// ---- a reader that stalls ----

struct ChannelCase {
    const char* name;
    ErrChannel channel;
};

const ChannelCase CHANNELS[] = {
    {"pipe", ErrChannel::Pipe},
    {"socket", ErrChannel::Socket},
    {"terminal", ErrChannel::Terminal},
};

void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class StalledReader : public testing::TestWithParam<ChannelCase> {};

TEST_P(StalledReader, KeepsTheLoopRunningAndLosesNothingOnceReadingResumes)
{
    RunSpec setup = FloodRun();
    setup.errChannel = GetParam().channel;
    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Number of Balls: 0"));
    HoldReport(running, true);
    ASSERT_TRUE(WaitForFullReport(running)) << "the flood never filled the channel";

    // Frames go on while nothing is read: a program blocked in its write never answers a sync.
    const long framesAtFull = LastFrame(running);
    EXPECT_TRUE(Sync(running, 5)) << "the loop stopped when the pipe filled";
    usleep(500 * 1000);
    EXPECT_TRUE(Sync(running, 5));
    const long framesHeld = LastFrame(running) - framesAtFull;
    EXPECT_GT(framesHeld, 20);
    EXPECT_FALSE(ReportNonBlocking(running.pid)) << "standard error's shared description was left non-blocking";

    HoldReport(running, false);
    EXPECT_TRUE(Sync(running, 5));
    EXPECT_TRUE(SendCommand(running, "quit"));
    const RunResult result = WaitForExit(running, 10);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    const FloodCheck check = CheckFlood(result.err);
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.notices, 0) << "lines were dropped though they fit in the report's memory";
    EXPECT_EQ(check.lines, ButtonEvents(result.trace));
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    RecordOutcome("surroundings", std::string("report reader on a ") + GetParam().name + " stalls for ~1 s, then reads on",
                  Summary(result) + ", " + std::to_string(framesHeld) + " frames ran while stalled, " +
                      std::to_string(check.lines) + " button lines in order, " + std::to_string(check.notices) +
                      " dropped");
}

INSTANTIATE_TEST_SUITE_P(Channels, StalledReader, testing::ValuesIn(CHANNELS),
                         [](const testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

TEST(ReportReader, StallPastTheMemoryBoundDropsTheOldestWaitingLinesAndSaysHowMany)
{
    RunningProgram running;
    ASSERT_TRUE(StartProgram(FloodRun({{"VPAD_DELAY_MS", "0"}}), running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Number of Balls: 0"));
    HoldReport(running, true);
    ASSERT_TRUE(WaitForFullReport(running));
    // 1 MiB holds about 38,000 of these lines, some 1,200 frames: go well past it.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (LastFrame(running) < 4000 && Clock::now() < deadline)
        ASSERT_TRUE(Sync(running, 10));
    const long framesHeld = LastFrame(running);
    HoldReport(running, false);
    ASSERT_TRUE(Sync(running, 10));
    EXPECT_TRUE(SendCommand(running, "quit"));
    const RunResult result = WaitForExit(running, 20);
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    const FloodCheck check = CheckFlood(result.err);
    EXPECT_EQ(check.problem, "");
    EXPECT_GE(check.notices, 1);
    EXPECT_GT(check.dropped, 0);
    // What waited fits in 1 MiB: the lines kept while held are bounded.
    EXPECT_GT(check.dropped, (framesHeld - 1500) * FLOOD_BUTTONS);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    RecordOutcome("surroundings", "report reader stalls for 4,000 frames of 32 lines (past the 1 MiB bound)",
                  Summary(result) + ", " + std::to_string(check.dropped) + " oldest lines dropped under " +
                      std::to_string(check.notices) + " notice(s), " + std::to_string(check.lines) +
                      " kept in order");
}

// SDL turns these signals into a quit; the loop must still reach it while the reader stalls. At
// exit what waits is written for at most a second: to a reader that comes back within it, all of it.
TEST(ReportReader, SignalsEndTheRunInOrderWhileTheReaderStalls)
{
    struct SignalCase {
        const char* name;
        int signalNumber;
        bool readerReturns;   // reading resumes 0.3 s after the signal
    };
    for (const SignalCase& c : {SignalCase{"SIGTERM", SIGTERM, false}, SignalCase{"SIGINT", SIGINT, false},
                                SignalCase{"SIGTERM, reader back within the exit's second", SIGTERM, true}}) {
        SCOPED_TRACE(c.name);
        RunningProgram running;
        ASSERT_TRUE(StartProgram(FloodRun(), running)) << running.result.problem;
        ASSERT_TRUE(WaitForLine(running, "Number of Balls: 0"));
        HoldReport(running, true);
        ASSERT_TRUE(WaitForFullReport(running));
        usleep(300 * 1000);
        ASSERT_TRUE(Sync(running, 5));
        const auto start = Clock::now();
        kill(running.pid, c.signalNumber);
        if (c.readerReturns) {
            usleep(300 * 1000);
            HoldReport(running, false);
        }
        const RunResult result = WaitForExit(running, 10);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, 0) << Summary(result);
        EXPECT_LT(seconds, 2.5) << "the exit waited too long for the reader";
        EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
        const FloodCheck check = CheckFlood(result.err);
        EXPECT_EQ(check.problem, "");
        EXPECT_EQ(check.notices, 0);
        if (c.readerReturns)
            EXPECT_EQ(check.lines, ButtonEvents(result.trace)) << "lines waiting at exit were lost";
        else
            EXPECT_GT(seconds, 0.9) << "the exit did not wait for the reader";
        RecordOutcome("surroundings", std::string(c.name) + " while the report reader stalls",
                      Summary(result) + ", ended in order after " + std::to_string(seconds).substr(0, 4) + " s, " +
                          std::to_string(check.lines) + " of " + std::to_string(ButtonEvents(result.trace)) +
                          " button lines written");
    }
}

// ---- a reader that goes away ----

TEST(ReportReader, VanishedReaderLosesTheReportNotTheMonitor)
{
    RunSpec setup;
    setup.scenario = "pad 2 6 0 0 Test Pad\nloop 2\nat 1 button 0 1 1\nat 2 button 0 1 0\n";
    setup.trace = true;
    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Joysticks:  1"));
    CloseReport(running);   // as `padwatch 2>&1 | head -1`
    ASSERT_TRUE(Sync(running)) << "the program died when its reader left";
    ASSERT_TRUE(Sync(running));
    const RunResult result = Terminate(running);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    RecordOutcome("surroundings", "report reader goes away after one line, as head -1 does", Summary(result));
}

// ---- a pad's name from a hostile device ----

TEST(HostilePadName, NameIsWrittenSoItCantDriveTheTerminal)
{
    RunSpec setup;
    // ESC c (terminal reset), a CSI as a raw C1 byte, CR, BEL, DEL, a backslash, a cut UTF-8
    // sequence; and a well-formed e-acute.
    setup.scenario = "pad 2 6 0 0 Evil\\x1bc\\x9b2J\\x0d\\x07\\x7f \\\\ \\xe2\\x84 Pad \\xc3\\xa9\nat 3 quit\n";
    const RunResult result = RunProgram(setup);
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    const std::string shown = "Evil\\x1bc\\x9b2J\\x0d\\x07\\x7f \\\\ \\xe2\\x84 Pad \xc3\xa9";
    EXPECT_EQ(result.err, CountLine(1) + OpenedLines(0, shown, 2, 6, 0));
    RecordOutcome("surroundings", "pad name with ESC, C1, CR, BEL, DEL, backslash and cut UTF-8",
                  Summary(result) + ", written as \"" + shown + "\"");
}

// ---- a display that is named but unusable ----

constexpr const char* DEAD_DISPLAY = ":4321";

struct DisplayCase {
    const char* name;
    bool liveServer;         // a private Xvfb, else the dead display
    bool badCookie;          // the server wants a cookie XAUTHORITY doesn't hold
    int descriptorLimit;     // ulimit -n for the program, 0: as inherited
    const char* driver;      // SDL_VIDEODRIVER, null: unset
    bool runs;               // runs as usual rather than "Can't init SDL!"
    bool classicRuns;
    bool classicInitFails = false;   // classic SDL 1.2's own SDL_Init fails, so there is nothing to shut down
};

const DisplayCase DISPLAY_CASES[] = {
    {"dead display", false, false, 0, nullptr, false, false},
    {"bad XAUTHORITY", true, true, 0, nullptr, false, false},
    {"7 descriptors (ulimit -n 7)", true, false, 7, nullptr, false, false, true},
    // A driver the user names is used as asked; classic SDL 1.2 has no offscreen driver.
    {"dead display, dummy named", false, false, 0, "dummy", true, true},
    {"dead display, offscreen named", false, false, 0, "offscreen", true, false},
};

TEST(UnusableDisplay, WindowlessFallbackIsAFailedStartUnlessTheUserNamedTheDriver)
{
    for (const DisplayCase& c : DISPLAY_CASES) {
        SCOPED_TRACE(c.name);
        // LeakSanitizer needs descriptors of its own at exit.
        if (c.descriptorLimit > 0 && SanitizerBuild())
            continue;
        ScratchDir scratch;
        ASSERT_FALSE(scratch.path.empty());
        XServer server;
        if (c.liveServer) {
            std::vector<std::string> options;
            if (c.badCookie) {
                const std::string serverAuth = scratch.path + "/server.auth";
                const ToolResult made = RunTool({"xauth", "-f", serverAuth, "add", ":0", ".",
                                                 "0123456789abcdef0123456789abcdef"}, EnvironmentWith({}), 10);
                ASSERT_EQ(made.status, 0) << made.err;
                options = {"-auth", serverAuth};
            }
            std::string error;
            if (!StartXServer(server, error, "640x480x24", options)) {
                std::fprintf(stderr, "Xvfb refused once (%s); trying again\n", error.c_str());
                ASSERT_TRUE(StartXServer(server, error, "640x480x24", options)) << error;
            }
        }
        RunSpec setup;
        setup.scenario = "pad 2 6 0 0 Test Pad\nat 3 quit\n";
        setup.scratchDir = scratch.path;
        setup.headless = false;
        setup.control = false;
        setup.trace = true;
        setup.unset = {"WAYLAND_DISPLAY"};
        setup.env = {{"DISPLAY", c.liveServer ? server.display : DEAD_DISPLAY},
                     {"XDG_RUNTIME_DIR", scratch.path},
                     {"TERM", "xterm"},
                     {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"}};
        if (c.driver != nullptr)
            setup.env.emplace_back("SDL_VIDEODRIVER", c.driver);
        else
            setup.unset.push_back("SDL_VIDEODRIVER");
        if (c.badCookie) {
            const std::string clientAuth = scratch.path + "/client.auth";
            const ToolResult made = RunTool({"xauth", "-f", clientAuth, "add", server.display, ".",
                                             "fedcba9876543210fedcba9876543210"}, EnvironmentWith({}), 10);
            ASSERT_EQ(made.status, 0) << made.err;
            setup.env.emplace_back("XAUTHORITY", clientAuth);
        }
        if (c.descriptorLimit > 0) {
            const std::string wrapper = scratch.path + "/few-descriptors.sh";
            ASSERT_TRUE(WriteFile(wrapper, "#!/bin/sh\nulimit -n " + std::to_string(c.descriptorLimit) +
                                               "\nexec \"$PADWATCH\"\n"));
            ASSERT_EQ(chmod(wrapper.c_str(), 0700), 0);
            setup.executable = wrapper;
            setup.env.emplace_back("PADWATCH", PadwatchExecutable());
        }
        const RunResult result = RunProgram(setup);
        if (c.liveServer)
            StopXServer(server);
        const bool runs = OnClassicSdl() ? c.classicRuns : c.runs;
        EXPECT_FALSE(result.timedOut) << "the program ran on without a window";
        if (runs) {
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err, CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0));
            EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
        } else {
            EXPECT_EQ(result.exitStatus, 255) << result.err;
            // Before it, Xlib may say why the server refused it.
            std::vector<std::string> lines = Lines(result.err);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back() + "\n", "Can't init SDL!\n");
            lines.pop_back();
            for (const std::string& line : lines)
                EXPECT_EQ(line, c.badCookie ? "Invalid MIT-MAGIC-COOKIE-1 key" : "") << result.err;
            // SDL came up (the named-but-missing driver aside), so it is shut down again.
            const bool sdlUp = c.driver == nullptr && !(OnClassicSdl() && c.classicInitFails);
            EXPECT_EQ(ResourceCalls(result.trace), sdlUp ? std::vector<std::string>{"quit"} : std::vector<std::string>{});
        }
        RecordOutcome("surroundings", c.name, Summary(result) + (result.err.empty() ? "" : ", " + Lines(result.err).back()) +
                                                  (result.out.empty() ? "" : ", " + std::to_string(result.out.size()) +
                                                                                 " bytes on standard output"));
    }
}

}  // namespace
