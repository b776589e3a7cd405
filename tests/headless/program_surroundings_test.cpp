// The real program when what surrounds it misbehaves: a report reader that stalls or goes away.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "observed.h"
#include "program_helpers.h"
#include "runtime_quirks.h"
#include "scenario_run.h"
#include "testkit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FLOOD_BUTTONS = 32;
const std::string FLOOD_NAME = "Flood Pad";
const std::string DROP_NOTICE_START = "Dropped ";
const std::string DROP_NOTICE_END = " lines of the report: its reader fell behind.";

// Every frame presses or releases all 32 buttons: 32 report lines a frame, for ever. (Two axes,
// untouched: the Linux drivers take no device without ABS_X and ABS_Y for a joystick.)
std::string FloodScenario()
{
    std::string scenario = "pad 2 " + std::to_string(FLOOD_BUTTONS) + " 0 0 " + FLOOD_NAME + "\nloop 2\n";
    for (int frame = 1; frame <= 2; ++frame)
        for (int b = 0; b < FLOOD_BUTTONS; ++b)
            scenario += "at " + std::to_string(frame) + " button 0 " + std::to_string(b) +
                        (frame == 1 ? " 1\n" : " 0\n");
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
    for (const TraceRecord& record : ParseTrace(ReadFile(running.tracePath)))
        if (record.kind == TraceKind::Frame)
            last = record.frame;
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
    for (const TraceRecord& record : ParseTrace(trace))  // 10 and 11: SDL 1.2's button down and up
        if (record.kind == TraceKind::Poll && (record.value == 10 || record.value == 11))
            ++events;
    return events;
}

struct FloodCheck {
    long lines = 0;    // button lines seen
    long dropped = 0;  // the sum of the drop notices
    int notices = 0;
    std::string problem;  // the first line out of sequence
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

// The flood, ended by the steps; its report is checked by CheckFlood, not line for line.
Scenario FloodRun(const std::string& name, const std::vector<std::string>& env = {})
{
    Scenario scenario;
    scenario.name = name;
    scenario.padScript = Lines(FloodScenario());
    scenario.setEnv = env;
    scenario.checkEnd = false;
    return scenario;
}

ScenarioStep Call(const std::string& what, std::function<bool(RunningProgram&, std::string&)> action)
{
    return {"call", what, std::move(action)};
}

// Stops reading the report and waits until the flood has filled what stands between.
ScenarioStep HoldUntilFull()
{
    return Call("hold the report", [](RunningProgram& running, std::string& why) {
        HoldReport(running, true);
        why = "the flood never filled the channel";
        return WaitForFullReport(running);
    });
}

ScenarioStep ReadOn()
{
    return Call("read the report again", [](RunningProgram& running, std::string& why) {
        HoldReport(running, false);
        why = "no frame after reading resumed";
        return Sync(running, 10);
    });
}

const ScenarioStep FLOOD_STARTED{"wait", "Number of Balls: 0"};

// ---- a reader that stalls ----

struct ChannelCase {
    const char* name;
    ErrChannel channel;
    int holdMs = 500;               // how long the reader stalls once the channel is full
    const char* wrapper = nullptr;  // a shell body that starts "$PADWATCH" otherwise, or null
    bool needsRoot = false;
};

// Where standard error can't be opened anew: a terminal of root's that the user the program runs
// as may not open (the run's own files opened to that user). A mount namespace without /proc would
// be the other such place, but the pads' sandbox needs /proc/self/fd itself.
constexpr const char* OTHER_USER = "chmod -R a+rwX \"${VPAD_TRACE%/*}\" || exit 97\n"
                                   "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$PADWATCH\"\n";

const ChannelCase CHANNELS[] = {
    {"pipe", ErrChannel::Pipe},
    {"socket", ErrChannel::Socket},
    {"terminal", ErrChannel::Terminal},
    // As a terminal emulator leaves it: each '\n' takes two bytes of room, more than poll promised.
    {"cooked_terminal", ErrChannel::CookedTerminal},
    // Whole messages: the lines that wait must go out a few at a time, each message whole lines.
    // Held 3 s, the flood's waiting lines outgrow the largest message a socket takes (~208 KiB).
    {"datagram_socket", ErrChannel::Datagram, 3000},
    {"seqpacket_socket", ErrChannel::SeqPacket, 3000},
    {"terminal_it_may_not_open", ErrChannel::Terminal, 500, OTHER_USER, true},
    {"cooked_terminal_it_may_not_open", ErrChannel::CookedTerminal, 500, OTHER_USER, true},
};

void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Whether OTHER_USER's uid may run the build's program with its preload: not where a folder on
// the way is closed to others, as root's home is when the tree lies in it.
bool OtherUserReachesTheBuild()
{
    const std::string program = PadwatchExecutable();
    const std::string preload = PreloadLibrary();
    const pid_t child = fork();
    if (child == 0) {
        const bool reaches = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 &&
                             access(program.c_str(), X_OK) == 0 && access(preload.c_str(), R_OK) == 0;
        _exit(reaches ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class StalledReader : public testing::TestWithParam<ChannelCase> {};

TEST_P(StalledReader, KeepsTheLoopRunningAndLosesNothingOnceReadingResumes)
{
    if (GetParam().needsRoot && geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    if (GetParam().wrapper != nullptr && !OtherUserReachesTheBuild())
        GTEST_SKIP() << "uid 65534 can't reach the program or its preload (a folder on the way, such as "
                        "root's home, is closed to others)";
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    Scenario run = FloodRun(std::string("stalled-") + GetParam().name);
    run.errChannel = GetParam().channel;
    if (GetParam().wrapper != nullptr) {
        run.setEnv = {"PADWATCH=" + PadwatchExecutable()};
        run.executable = scratch.path + "/stalled.sh";
        ASSERT_TRUE(WriteFile(run.executable, std::string("#!/bin/sh\n") + GetParam().wrapper));
        ASSERT_EQ(chmod(run.executable.c_str(), 0755), 0);
        ASSERT_EQ(chmod(scratch.path.c_str(), 0777), 0);
    }
    long framesHeld = 0;
    bool nonBlocking = false;
    run.steps = {FLOOD_STARTED,
                 HoldUntilFull(),
                 Call("frames while held",
                      [&](RunningProgram& running, std::string& why) {
                          // Frames go on while nothing is read.
                          const long framesAtFull = LastFrame(running);
                          why = "the loop stopped when the channel filled";
                          if (!Sync(running, 5))
                              return false;
                          usleep(static_cast<useconds_t>(GetParam().holdMs) * 1000);
                          // Frames, not time: a loaded machine draws fewer of them in the hold.
                          const auto bound = Clock::now() + std::chrono::seconds(10);
                          do {
                              if (!Sync(running, 5))
                                  return false;
                          } while (LastFrame(running) - framesAtFull <= 20 && Clock::now() < bound);
                          framesHeld = LastFrame(running) - framesAtFull;
                          nonBlocking = ReportNonBlocking(running.pid);
                          return true;
                      }),
                 ReadOn(),
                 {"send", "quit"}};
    run.timeoutSeconds = 25;
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_GT(framesHeld, 20);
    EXPECT_FALSE(nonBlocking) << "standard error's shared description was left non-blocking";
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    const FloodCheck check = CheckFlood(result.err);
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.notices, 0) << "lines were dropped though they fit in the report's memory";
    EXPECT_EQ(check.lines, ButtonEvents(result.trace));
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    PrintObserved(
        "surroundings", std::string("report reader on a ") + GetParam().name + " stalls for ~1 s, then reads on",
        Summary(result) + ", " + std::to_string(framesHeld) + " frames ran while stalled, " +
            std::to_string(check.lines) + " button lines in order, " + std::to_string(check.notices) + " dropped");
}

INSTANTIATE_TEST_SUITE_P(Channels, StalledReader, testing::ValuesIn(CHANNELS),
                         [](const testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

TEST(ReportReader, StallPastTheMemoryBoundDropsTheOldestWaitingLinesAndSaysHowMany)
{
    Scenario run = FloodRun("stall-past-bound", {"VPAD_DELAY_MS=0"});
    long framesHeld = 0;
    run.steps = {FLOOD_STARTED,
                 HoldUntilFull(),
                 Call("hold for 4,000 frames",
                      [&](RunningProgram& running, std::string& why) {
                          // 1 MiB holds about 38,000 of these lines, some 1,200 frames: go well past it.
                          const auto deadline = Clock::now() + std::chrono::seconds(60);
                          why = "the loop stopped while held";
                          while (LastFrame(running) < 4000 && Clock::now() < deadline) {
                              if (!Sync(running, 10))
                                  return false;
                          }
                          framesHeld = LastFrame(running);
                          return true;
                      }),
                 ReadOn(),
                 {"send", "quit"}};
    run.timeoutSeconds = 20;
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    ASSERT_EQ(FailureText(outcome), "");
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    const FloodCheck check = CheckFlood(result.err);
    EXPECT_EQ(check.problem, "");
    EXPECT_GE(check.notices, 1);
    EXPECT_GT(check.dropped, 0);
    // What waited fits in 1 MiB: the lines kept while held are bounded.
    EXPECT_GT(check.dropped, (framesHeld - 1500) * FLOOD_BUTTONS);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    PrintObserved("surroundings", "report reader stalls for 4,000 frames of 32 lines (past the 1 MiB bound)",
                  Summary(result) + ", " + std::to_string(check.dropped) + " oldest lines dropped under " +
                      std::to_string(check.notices) + " notice(s), " + std::to_string(check.lines) + " kept in order");
}

// SDL turns these signals into a quit; the loop must still reach it while the reader stalls. At
// exit what waits is written for at most a second: to a reader that comes back within it, all of it.
struct SignalCase {
    const char* name;
    int signalNumber;
    bool readerReturns;  // reading resumes 0.3 s after the signal
};

const SignalCase SIGNAL_CASES[] = {{"SIGTERM", SIGTERM, false},
                                   {"SIGINT", SIGINT, false},
                                   {"SIGTERM, reader back within the exit's second", SIGTERM, true}};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignalWhileStalled : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileStalled, EndsTheRunInOrder)
{
    const SignalCase& c = GetParam();
    Scenario run = FloodRun("signal");
    Clock::time_point start;
    run.steps = {FLOOD_STARTED, HoldUntilFull(),
                 Call("a while held",
                      [](RunningProgram& running, std::string& why) {
                          usleep(300 * 1000);
                          why = "the loop stopped while held";
                          return Sync(running, 5);
                      }),
                 Call(c.name, [&](RunningProgram& running, std::string&) {
                     start = Clock::now();
                     kill(running.pid, c.signalNumber);
                     if (c.readerReturns) {
                         usleep(300 * 1000);
                         HoldReport(running, false);
                     }
                     return true;
                 })};
    run.timeoutSeconds = 10;
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    // A reader that took nothing for the exit's second lost what waited, and the status says so.
    EXPECT_EQ(result.exitStatus, c.readerReturns ? 0 : EXIT_REPORT_LOST) << Summary(result);
    EXPECT_LT(seconds, 2.5) << "the exit waited too long for the reader";
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    const FloodCheck check = CheckFlood(result.err);
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.notices, 0);
    if (c.readerReturns)
        EXPECT_EQ(check.lines, ButtonEvents(result.trace)) << "lines waiting at exit were lost";
    else
        EXPECT_GT(seconds, 0.9) << "the exit did not wait for the reader";
    PrintObserved("surroundings", std::string(c.name) + " while the report reader stalls",
                  Summary(result) + ", ended in order after " + std::to_string(seconds).substr(0, 4) + " s, " +
                      std::to_string(check.lines) + " of " + std::to_string(ButtonEvents(result.trace)) +
                      " button lines written");
}

INSTANTIATE_TEST_SUITE_P(ReportReader, SignalWhileStalled, testing::ValuesIn(SIGNAL_CASES), CaseParamName<SignalCase>);

// A reader that keeps taking lines at exit gets all of them, however slowly it reads and however
// long the program is stopped meanwhile; only the time the reader takes nothing counts.
struct ExitCase {
    const char* name;
    bool stopDuringDrain;  // SIGSTOP for 1.5 s once the program is in its exit drain
    std::size_t bytes;     // then read this much at a time
    int pauseMs;           // with this pause between reads
};

const ExitCase EXIT_CASES[] = {{"slow reader: 1 KiB every 40 ms", false, 1024, 20},
                               {"stopped 1.5 s in the exit drain", true, 65536, 1}};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderAtExit : public testing::TestWithParam<ExitCase> {};

TEST_P(ReaderAtExit, GetsEveryLine)
{
    const ExitCase& c = GetParam();
    Scenario run = FloodRun("reader-at-exit");
    run.steps = {FLOOD_STARTED,
                 HoldUntilFull(),
                 Call("a while held",
                      [](RunningProgram& running, std::string& why) {
                          usleep(300 * 1000);
                          why = "the loop stopped while held";
                          return Sync(running, 5);
                      }),
                 {"send", "quit"},
                 Call("read at exit", [&](RunningProgram& running, std::string& why) {
                     usleep(300 * 1000);
                     if (c.stopDuringDrain) {
                         kill(running.pid, SIGSTOP);
                         usleep(1500 * 1000);
                         kill(running.pid, SIGCONT);
                         usleep(200 * 1000);
                     }
                     why = "the report did not end in time";
                     return ReadReportSlowly(running, c.bytes, c.pauseMs, 60);
                 })};
    run.timeoutSeconds = 70;
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    const FloodCheck check = CheckFlood(result.err);
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.notices, 0);
    EXPECT_EQ(check.lines, ButtonEvents(result.trace)) << "lines waiting at exit were lost";
    PrintObserved("surroundings", std::string("report reader at exit: ") + c.name,
                  Summary(result) + ", " + std::to_string(check.lines) + " of " +
                      std::to_string(ButtonEvents(result.trace)) + " button lines written");
}

INSTANTIATE_TEST_SUITE_P(ReportReader, ReaderAtExit, testing::ValuesIn(EXIT_CASES), CaseParamName<ExitCase>);

// ---- a report that can't be written ----

// The flood with standard error sent where the wrapper's `redirect` says; the wrapper ends with
// the program's own status.
ScenarioOutcome RunWithReportRedirected(const std::string& name, const std::string& wrapperBody, ScratchDir& scratch)
{
    Scenario run = FloodRun(name, {"PADWATCH=" + PadwatchExecutable(), "REPORT_DIR=" + scratch.path + "/full"});
    run.steps = {Call("a while",
                      [](RunningProgram& running, std::string& why) {
                          // Frames, not time: a slow start must still flood more than 4 KiB.
                          why = "the loop stopped";
                          for (int frame = 0; frame < 20; ++frame)
                              if (!Sync(running, 10))
                                  return false;
                          return true;
                      }),
                 {"send", "quit"}};
    run.timeoutSeconds = 20;
    run.executable = scratch.path + "/redirected.sh";
    EXPECT_TRUE(WriteFile(run.executable, "#!/bin/sh\n" + wrapperBody));
    EXPECT_EQ(chmod(run.executable.c_str(), 0700), 0);
    EXPECT_EQ(mkdir((scratch.path + "/full").c_str(), 0700), 0);
    return RunScenario(run, ScenarioDriver::Dummy);
}

TEST(ReportWriteFails, ToDevFullEndsWithTheLostReportStatus)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    const ScenarioOutcome outcome = RunWithReportRedirected("dev-full", "exec \"$PADWATCH\" 2>/dev/full\n", scratch);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_EQ(result.exitStatus, EXIT_REPORT_LOST) << Summary(result);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    PrintObserved("surroundings", "report written to /dev/full", Summary(result));
}

// A 4 KiB file system in a mount namespace of the run's own; the report file is shown afterwards.
TEST(ReportWriteFails, OnAFullFileSystemEndsWithTheLostReportStatus)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting the small file system needs root";
    // A chroot whose root is not a mount point (sbuild's, say) can't make its mounts private, and
    // a shared one would carry the small file system out to the machine's own.
    const ToolResult probe = RunTool({"unshare", "--mount", "--propagation", "private", "true"}, EnvironmentWith({}),
                                     10);
    if (probe.status != 0)
        GTEST_SKIP() << "no private mount namespace for the small file system here (the root is not a mount "
                        "point? mount --bind it on itself): "
                     << probe.err.substr(0, probe.err.find('\n'));
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    const ScenarioOutcome outcome = RunWithReportRedirected(
        "full-file-system",
        "exec unshare --mount --propagation private sh -c '"
        "mount -t tmpfs -o size=4k none \"$REPORT_DIR\" || exit 97\n"
        "\"$PADWATCH\" 2>\"$REPORT_DIR/report\"; status=$?\n"
        "cat \"$REPORT_DIR/report\" >&2; exit $status'\n",
        scratch);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    ASSERT_NE(result.exitStatus, 97) << "the small file system could not be mounted";
    EXPECT_EQ(result.exitStatus, EXIT_REPORT_LOST) << Summary(result);
    EXPECT_EQ(result.err.size(), 4096U) << "the report should fill the file system";
    EXPECT_EQ(result.err.compare(0, FloodHeader().size(), FloodHeader()), 0) << result.err.substr(0, 300);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    PrintObserved("surroundings", "report written to a file on a full file system", Summary(result));
}

// A file-size limit (ulimit -f) is met like a full disk: the write fails, the run goes on, and the
// status says lines were lost; never SIGXFSZ. The trace goes through a FIFO to a reader without
// the limit, so the run's own record stays whole.
TEST(ReportWriteFails, PastAFileSizeLimitTheRunGoesOnAndEndsWithTheLostReportStatus)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    constexpr int LIMIT = 1024;
    const ScenarioOutcome outcome = RunWithReportRedirected("file-size-limit",
                                                            "mkfifo \"$REPORT_DIR/trace\" || exit 97\n"
                                                            "cat \"$REPORT_DIR/trace\" >\"$VPAD_TRACE\" &\n"
                                                            "VPAD_TRACE=$REPORT_DIR/trace prlimit --fsize=" +
                                                                std::to_string(LIMIT) +
                                                                " \"$PADWATCH\" 2>\"$REPORT_DIR/report\"; status=$?\n"
                                                                "wait; cat \"$REPORT_DIR/report\" >&2; exit $status\n",
                                                            scratch);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    ASSERT_NE(result.exitStatus, 97);
    EXPECT_EQ(result.exitStatus, EXIT_REPORT_LOST) << Summary(result);
    EXPECT_EQ(result.err.size(), static_cast<std::size_t>(LIMIT)) << "the report should stop at the limit";
    EXPECT_EQ(result.err.compare(0, FloodHeader().size(), FloodHeader()), 0) << result.err.substr(0, 300);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    PrintObserved("surroundings", "report past a file-size limit of 1 KiB (ulimit -f 1)",
                  Summary(result) + ", the report stops at " + std::to_string(result.err.size()) +
                      " bytes, the run ends in order");
}

// With no pad (only the kit's preload, on the real /dev) the failed start keeps its own status.
TEST(ReportWriteFails, ZeroFileSizeLimitWithNoPadEndsWithTheNoJoystickStatus)
{
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    Scenario run;
    run.name = "file-size-limit-no-pad";
    run.padScript = {"at 3 quit"};
    run.checkEnd = false;
    run.setEnv = {"PADWATCH=" + PadwatchExecutable(), "REPORT=" + scratch.path + "/report"};
    run.executable = scratch.path + "/limited.sh";
    ASSERT_TRUE(WriteFile(run.executable, "#!/bin/sh\nunset VPAD_CONTROL\nexport LD_PRELOAD='" + PreloadLibrary() +
                                              "'\nprlimit --fsize=0 \"$PADWATCH\" 2>\"$REPORT\"; status=$?\n"
                                              "cat \"$REPORT\" >&2; exit $status\n"));
    ASSERT_EQ(chmod(run.executable.c_str(), 0700), 0);
    run.timeoutSeconds = 20;
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 2) << Summary(result) << result.err;
    EXPECT_EQ(result.err, "") << "nothing fits under a limit of 0";
    PrintObserved("surroundings", "no pad, file-size limit 0 (ulimit -f 0)", Summary(result));
}

// ---- a reader that goes away ----

TEST(ReportReader, VanishedReaderLosesTheReportNotTheMonitor)
{
    Scenario run;
    run.name = "vanished-reader";
    run.padScript = {"pad 2 6 0 0 Test Pad", "loop 2", "at 1 button 0 1 1", "at 2 button 0 1 0"};
    run.checkEnd = false;  // the report ends where the reader left
    run.steps = {{"wait", "Joysticks:  1"},
                 Call("close the report",
                      [](RunningProgram& running, std::string& why) {
                          CloseReport(running);  // as `padwatch 2>&1 | head -1`
                          why = "the program died when its reader left";
                          // Each Sync waits out a whole frame: two frames pass after the close.
                          return Sync(running, 10) && Sync(running, 10);  // NOLINT(misc-redundant-expression)
                      }),
                 {"close", ""}};
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    PrintObserved("surroundings", "report reader goes away after one line, as head -1 does", Summary(result));
}

// ---- a pad's name from a hostile device ----

TEST(HostilePadName, NameIsWrittenSoItCantDriveTheTerminal)
{
    Scenario run;
    run.name = "hostile-name";
    // ESC c (terminal reset), a CSI as a raw C1 byte, CR, BEL, DEL, a backslash, a cut UTF-8
    // sequence; and a well-formed e-acute.
    run.padScript = {"pad 2 6 0 0 Evil\\x1bc\\x9b2J\\x0d\\x07\\x7f \\\\ \\xe2\\x84 Pad \\xc3\\xa9", "at 3 quit"};
    const std::string shown = "Evil\\x1bc\\x9b2J\\x0d\\x07\\x7f \\\\ \\xe2\\x84 Pad \xc3\xa9";
    run.transcript = Lines(CountLine(1) + OpenedLines(0, shown, 2, 6, 0));
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    PrintObserved("surroundings", "pad name with ESC, C1, CR, BEL, DEL, backslash and cut UTF-8",
                  Summary(result) + ", written as \"" + shown + "\"");
}

// ---- a display that is named but unusable ----

constexpr const char* DEAD_DISPLAY = ":4321";

struct DisplayCase {
    const char* name;
    bool liveServer;                   // a private Xvfb, else the dead display
    bool badCookie;                    // the server wants a cookie XAUTHORITY doesn't hold
    int descriptorLimit;               // ulimit -n for the program, 0: as inherited
    const char* driver;                // SDL_VIDEODRIVER, null: unset
    bool runs;                         // runs as usual rather than "Can't init SDL!"
    bool needsOffscreenVideo = false;  // runs only where the library has that driver
};

const DisplayCase DISPLAY_CASES[] = {
    {"dead display", false, false, 0, nullptr, false},
    {"bad XAUTHORITY", true, true, 0, nullptr, false},
    // Three streams, the report's own description of standard error, and four more.
    {"8 descriptors (ulimit -n 8)", true, false, 8, nullptr, false},
    // A driver the user names is used as asked.
    {"dead display, dummy named", false, false, 0, "dummy", true},
    {"dead display, offscreen named", false, false, 0, "offscreen", true, true},
};

// Starts the program as the case has it: no control channel (it would take one of the few
// descriptors), then the descriptor limit, and a cookie the server doesn't know for its display.
std::string DisplayWrapper(const DisplayCase& c, const std::string& folder)
{
    std::string script = "#!/bin/sh\nunset VPAD_CONTROL\n";
    if (c.badCookie) {
        script += "env -u LD_PRELOAD xauth -f " + folder +
                  "/client.auth add \"$DISPLAY\" . "
                  "fedcba9876543210fedcba9876543210 >/dev/null 2>&1 || exit 98\nexport XAUTHORITY=" +
                  folder + "/client.auth\n";
    }
    // The pads' sandbox holds descriptors of its own: this case runs with the kit's preload alone
    // and no pad, so the program has the descriptors it would have without the kit. On sdl12-compat
    // the program keeps the connection it read the X resources on open while SDL starts: one more.
    if (c.descriptorLimit > 0) {
        const int limit = c.descriptorLimit + (CurrentSdlRuntime() == SdlRuntime::Compat ? 1 : 0);
        script += "export LD_PRELOAD='" + PreloadLibrary() + "'\nulimit -n " + std::to_string(limit) + "\n";
    }
    return script + "exec \"$PADWATCH\"\n";
}

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnusableDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(UnusableDisplay, WindowlessFallbackIsAFailedStartUnlessTheUserNamedTheDriver)
{
    const DisplayCase& c = GetParam();
    if (c.descriptorLimit > 0 && SanitizerBuild())
        GTEST_SKIP() << "LeakSanitizer needs descriptors of its own at exit";
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    Scenario run;
    run.name = "unusable-display";
    run.padScript = {"pad 2 6 0 0 Test Pad", "at 3 quit"};
    if (c.descriptorLimit > 0)
        run.padScript = {"at 3 quit"};
    run.unsetEnv = {"WAYLAND_DISPLAY"};
    run.setEnv = {"XDG_RUNTIME_DIR=" + scratch.path, "TERM=xterm", "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1",
                  "PADWATCH=" + PadwatchExecutable()};
    // The x11 runs' relaxed leak checks are for Mesa's JIT, which a failed start never reaches.
    if (SanitizerBuild())
        run.setEnv.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    if (!c.liveServer)
        run.setEnv.push_back(std::string("DISPLAY=") + DEAD_DISPLAY);
    if (c.driver != nullptr)
        run.setEnv.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
    else
        run.unsetEnv.emplace_back("SDL_VIDEODRIVER");
    if (c.badCookie) {
        const std::string serverAuth = scratch.path + "/server.auth";
        const ToolResult made = RunTool(
            {"xauth", "-f", serverAuth, "add", ":0", ".", "0123456789abcdef0123456789abcdef"}, EnvironmentWith({}), 10);
        ASSERT_EQ(made.status, 0) << made.err;
        run.xServerOptions = {"-auth", serverAuth};
    }
    run.executable = scratch.path + "/display-case.sh";
    ASSERT_TRUE(WriteFile(run.executable, DisplayWrapper(c, scratch.path)));
    ASSERT_EQ(chmod(run.executable.c_str(), 0700), 0);
    const bool runs = c.runs && (!c.needsOffscreenVideo || HasQuirk(Quirk::HasOffscreenVideo));
    if (runs)
        run.transcript = Lines(CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0));
    else
        run.checkEnd = false;  // Xlib's own lines come first
    run.timeoutSeconds = 30;
    const ScenarioOutcome outcome = RunScenario(run, c.liveServer ? ScenarioDriver::X11 : ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "") << "the program ran on without a window?";
    if (runs) {
        EXPECT_EQ(ResourceCalls(result.trace), NORMAL_END);
    } else {
        EXPECT_FALSE(result.timedOut) << "the program ran on without a window";
        EXPECT_EQ(result.exitStatus, 255) << result.err;
        // Before it, Xlib may say why the server refused it.
        std::vector<std::string> lines = Lines(result.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back() + "\n", "Can't init SDL!\n");
        lines.pop_back();
        for (const std::string& line : lines)
            EXPECT_EQ(line, c.badCookie ? "Invalid MIT-MAGIC-COOKIE-1 key" : "") << result.err;
        // SDL came up (the named-but-missing driver aside), so it is shut down again.
        const bool sdlUp = c.driver == nullptr && !HasQuirk(Quirk::InitFailsWithoutADisplay) &&
                           !(c.descriptorLimit > 0 && HasQuirk(Quirk::InitFailsOnFewDescriptors));
        EXPECT_EQ(ResourceCalls(result.trace), sdlUp ? std::vector<std::string>{"quit"} : std::vector<std::string>{});
    }
    PrintObserved(
        "surroundings", c.name,
        Summary(result) + (result.err.empty() ? "" : ", " + Lines(result.err).back()) +
            (result.out.empty() ? "" : ", " + std::to_string(result.out.size()) + " bytes on standard output"));
}

INSTANTIATE_TEST_SUITE_P(Displays, UnusableDisplay, testing::ValuesIn(DISPLAY_CASES), CaseParamName<DisplayCase>);

// ---- the program as the X server's only client ----

// An X server whose last client leaves resets and drops the connections made meanwhile; told
// -terminate it ends there instead, so a start that leaves it without a client before SDL has
// connected fails every time rather than now and then.
TEST(OnlyXClient, StartsOnAServerThatEndsWithItsLastClient)
{
    if (CurrentSdlRuntime() == SdlRuntime::Classic)
        GTEST_SKIP() << "classic SDL 1.2 itself leaves such a server without a client as it starts (its x11 driver "
                        "tries the display on a connection it closes)";
    Scenario run;
    run.name = "only-x-client";
    run.padScript = {"pad 2 6 0 0 Test Pad", "at 3 quit"};
    // Else the program reads no X resources: the connection that left the server so.
    run.unsetEnv = {"WAYLAND_DISPLAY"};
    run.xServerOptions = {"-terminate"};
    run.transcript = Lines(CountLine(1) + OpenedLines(0, "Test Pad", 2, 6, 0));
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::X11);
    EXPECT_EQ(FailureText(outcome), "");
    PrintObserved("surroundings", "only client of an X server that ends with its last", Summary(outcome.result));
}

}  // namespace
