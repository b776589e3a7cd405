// The report's sink in this process, on pipes, sockets, terminals and a full device: what a reader
// that stalls, never comes back or goes away gets, and how long the writer waits meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "report.h"
#include "report_sink.h"
#include "read_to_end.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Far more than a frame may wait on the report, far less than a stalled write would take.
constexpr long long FRAME_BOUND_MS = 100;

enum class Channel { Pipe, StreamSocket, DatagramSocket, SeqPacketSocket, Terminal, CookedTerminal };

// The two ends of a channel: the sink writes `writer`, the test reads `reader`.
struct Ends {
    int writer = -1;
    int reader = -1;
    bool messages = false;  // whole lines in each message
    bool cooked = false;    // the terminal writes '\n' as "\r\n"
};

Ends Open(Channel channel)
{
    Ends ends;
    int fds[2] = {-1, -1};
    switch (channel) {
    case Channel::Pipe:
        if (pipe(fds) == 0) {
            // A small pipe fills at once.
            fcntl(fds[1], F_SETPIPE_SZ, 4096);
            ends = {fds[1], fds[0]};
        }
        break;
    case Channel::StreamSocket:
    case Channel::DatagramSocket:
    case Channel::SeqPacketSocket: {
        const int type = channel == Channel::StreamSocket     ? SOCK_STREAM
                         : channel == Channel::DatagramSocket ? SOCK_DGRAM
                                                              : SOCK_SEQPACKET;
        if (socketpair(AF_UNIX, type, 0, fds) == 0) {
            const int small = 16384;
            setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            ends = {fds[1], fds[0], type != SOCK_STREAM};
        }
        break;
    }
    case Channel::Terminal:
    case Channel::CookedTerminal: {
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
            termios mode;
            tcgetattr(slave, &mode);
            cfmakeraw(&mode);
            if (channel == Channel::CookedTerminal)
                mode.c_oflag |= OPOST | ONLCR;
            tcsetattr(slave, TCSANOW, &mode);
            ends = {slave, master, false, channel == Channel::CookedTerminal};
        }
        break;
    }
    }
    return ends;
}

void Close(const Ends& ends)
{
    close(ends.writer);
    close(ends.reader);
}

// The sink's 1 MiB ring lives on the heap, made once for each test.
std::unique_ptr<ReportSink> NewSink()
{
    return std::make_unique<ReportSink>();
}

std::string Line(int n)
{
    return "STICK0] Joy Button " + std::to_string(n % 32) + " down, line " + std::to_string(n) + "\n";
}

// Writes lines from..to-1; returns the longest a single line kept the writer.
long long WriteLines(ReportSink& sink, int from, int to)
{
    long long longest = 0;
    for (int n = from; n < to; ++n) {
        const std::string line = Line(n);
        const Clock::time_point start = Clock::now();
        SinkLine(sink, line.data(), line.size());
        longest = std::max(longest, MsSince(start));
    }
    return longest;
}

// Takes what the reader has now; false once a message was not whole lines.
bool ReadNow(const Ends& ends, std::string& got)
{
    char buffer[8192];
    for (;;) {
        pollfd watch = {ends.reader, POLLIN, 0};
        if (poll(&watch, 1, 0) <= 0 || (watch.revents & POLLIN) == 0)
            return true;
        const ssize_t n = read(ends.reader, buffer, sizeof buffer);
        if (n <= 0)
            return true;
        std::string part(buffer, static_cast<std::size_t>(n));
        if (ends.messages && part.back() != '\n')
            return false;
        // The lines hold no '\r': each is the terminal's, before a '\n' (maybe in the next read).
        if (ends.cooked)
            part.erase(std::remove(part.begin(), part.end(), '\r'), part.end());
        got += part;
    }
}

// Reads and drains until `want` bytes came or `ms` passed.
bool ReadAll(ReportSink& sink, const Ends& ends, std::string& got, std::size_t want, int ms)
{
    const Clock::time_point start = Clock::now();
    while (got.size() < want && MsSince(start) < ms) {
        if (!ReadNow(ends, got))
            return false;
        DrainSink(sink);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::string Lines(int from, int to)
{
    std::string text;
    for (int n = from; n < to; ++n)
        text += Line(n);
    return text;
}

// The first place `got` differs from `want`, for a readable failure.
std::string Difference(const std::string& want, const std::string& got)
{
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at])
        ++at;
    return "at byte " + std::to_string(at) + " of " + std::to_string(want.size()) + ": wants \"" + want.substr(at, 60) +
           "\", got \"" + got.substr(at, 60) + "\"";
}

class ReportSinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        // As StartReport does for the program: a reader that left shows as EPIPE.
        signal(SIGPIPE, SIG_IGN);
    }
};

struct StallCase {
    const char* name;
    Channel channel;
    SinkDescription description;
};

const StallCase STALL_CASES[] = {
    {"pipe", Channel::Pipe, SinkDescription::MayReopen},
    {"stream_socket", Channel::StreamSocket, SinkDescription::MayReopen},
    {"datagram_socket", Channel::DatagramSocket, SinkDescription::MayReopen},
    {"seqpacket_socket", Channel::SeqPacketSocket, SinkDescription::MayReopen},
    {"terminal", Channel::Terminal, SinkDescription::MayReopen},
    {"cooked_terminal", Channel::CookedTerminal, SinkDescription::MayReopen},
    // Written through the description it was given, each write under the timer.
    {"shared_pipe", Channel::Pipe, SinkDescription::Shared},
    {"shared_terminal", Channel::Terminal, SinkDescription::Shared},
    {"shared_cooked_terminal", Channel::CookedTerminal, SinkDescription::Shared},
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportSinkStall : public ReportSinkTest, public testing::WithParamInterface<StallCase> {};

// 4000 lines (~150 KiB) fill every channel here and fit in the ring.
TEST_P(ReportSinkStall, LosesNothingOnceTheReaderResumesAndNeverHoldsTheWriter)
{
    const Ends ends = Open(GetParam().channel);
    ASSERT_GE(ends.writer, 0);
    auto sink = NewSink();
    StartSink(*sink, ends.writer, GetParam().description);
    constexpr int LINES = 4000;
    const long long longest = WriteLines(*sink, 0, LINES);
    EXPECT_LT(longest, FRAME_BOUND_MS) << "a line kept the writer waiting on a stalled reader";
    EXPECT_TRUE(SinkWaiting(*sink)) << "the reader never fell behind: the case shows nothing";

    std::string got;
    const std::string want = Lines(0, LINES);
    EXPECT_TRUE(ReadAll(*sink, ends, got, want.size(), 5000)) << "a message was not whole lines";
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << Difference(want, got);
    EXPECT_FALSE(SinkWaiting(*sink));
    EXPECT_FALSE(sink->lost);
    StopSink(*sink);
    Close(ends);
}

INSTANTIATE_TEST_SUITE_P(Channels, ReportSinkStall, testing::ValuesIn(STALL_CASES),
                         [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// Past the ring the oldest waiting lines give way, and one notice counts exactly those; the ring
// wraps on the way, several times.
TEST_F(ReportSinkTest, ARingOverrunIsCountedExactlyAndTheRestKeepsItsOrder)
{
    const Ends ends = Open(Channel::Pipe);
    ASSERT_GE(ends.writer, 0);
    auto sink = NewSink();
    StartSink(*sink, ends.writer);
    constexpr int LINES = 120000;  // ~4.5 MiB
    EXPECT_LT(WriteLines(*sink, 0, LINES), FRAME_BOUND_MS);

    std::string got;
    const Clock::time_point start = Clock::now();
    while (SinkWaiting(*sink) && MsSince(start) < 5000) {
        ReadNow(ends, got);
        DrainSink(*sink);
    }
    ReadNow(ends, got);

    // The lines as written, where one notice stands for exactly the lines it counts.
    int next = 0;
    int notices = 0;
    std::size_t at = 0;
    const std::string start_text = "Dropped ";
    const std::string end_text = " lines of the report: its reader fell behind.\n";
    while (at < got.size()) {
        const std::size_t end = got.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the last line is cut";
        const std::string line = got.substr(at, end + 1 - at);
        at = end + 1;
        if (line.rfind(start_text, 0) == 0 && line.size() > start_text.size() + end_text.size() &&
            line.compare(line.size() - end_text.size(), end_text.size(), end_text) == 0) {
            next += std::stoi(line.substr(start_text.size()));
            ++notices;
            continue;
        }
        ASSERT_EQ(line, Line(next)) << "after " << notices << " notices";
        ++next;
    }
    EXPECT_EQ(next, LINES);
    EXPECT_GE(notices, 1);
    EXPECT_FALSE(sink->lost) << "lines that gave way are counted in the report, not lost";
    StopSink(*sink);
    Close(ends);
}

// A reader that never comes back: the lines are given up after the budget, not before, and counted
// as lost; the writer was never held meanwhile.
TEST_F(ReportSinkTest, TheExitDrainGivesUpOnAReaderThatNeverResumes)
{
    for (const SinkDescription description : {SinkDescription::MayReopen, SinkDescription::Shared}) {
        const Ends ends = Open(Channel::CookedTerminal);
        ASSERT_GE(ends.writer, 0);
        auto sink = NewSink();
        StartSink(*sink, ends.writer, description);
        EXPECT_LT(WriteLines(*sink, 0, 3000), FRAME_BOUND_MS);
        ASSERT_TRUE(SinkWaiting(*sink));

        constexpr int BUDGET_MS = 150;
        const Clock::time_point start = Clock::now();
        FinishSink(*sink, BUDGET_MS);
        const long long spent = MsSince(start);
        EXPECT_GE(spent, BUDGET_MS);
        EXPECT_LT(spent, BUDGET_MS + 500);
        EXPECT_TRUE(sink->lost);
        EXPECT_FALSE(SinkWaiting(*sink));

        // What the reader finds later is the first lines, whole and in order.
        std::string got;
        ReadNow(ends, got);
        const std::string want = Lines(0, 3000);
        const std::size_t whole = got.rfind('\n') + 1;
        EXPECT_GT(whole, 0U);
        EXPECT_TRUE(want.compare(0, whole, got, 0, whole) == 0) << Difference(want.substr(0, whole), got);
        StopSink(*sink);
        Close(ends);
    }
}

// The budget is for a reader that takes nothing: one that keeps taking lines, however slowly,
// gets them all.
TEST_F(ReportSinkTest, TheExitDrainWaitsForASlowReader)
{
    const Ends ends = Open(Channel::Pipe);
    ASSERT_GE(ends.writer, 0);
    auto sink = NewSink();
    StartSink(*sink, ends.writer);
    constexpr int LINES = 400;  // ~15 KiB, over 4 KiB of pipe
    WriteLines(*sink, 0, LINES);
    ASSERT_TRUE(SinkWaiting(*sink));

    std::string got;
    std::thread reader([&] {
        char buffer[1024];
        for (ssize_t n; (n = read(ends.reader, buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    constexpr int BUDGET_MS = 100;
    const Clock::time_point start = Clock::now();
    FinishSink(*sink, BUDGET_MS);
    const long long spent = MsSince(start);
    StopSink(*sink);
    close(ends.writer);
    reader.join();
    close(ends.reader);
    EXPECT_GT(spent, BUDGET_MS) << "the reader was quicker than the budget: the case shows nothing";
    EXPECT_FALSE(sink->lost);
    const std::string want = Lines(0, LINES);
    EXPECT_TRUE(got == want) << Difference(want, got);
}

// A reader that went away is the user's choice (`| head -1`): the rest is dropped, not lost.
TEST_F(ReportSinkTest, AReaderThatLeftDropsTheRestWithoutLoss)
{
    for (const Channel channel : {Channel::Pipe, Channel::StreamSocket}) {
        for (const SinkDescription description : {SinkDescription::MayReopen, SinkDescription::Shared}) {
            const Ends ends = Open(channel);
            ASSERT_GE(ends.writer, 0);
            auto sink = NewSink();
            StartSink(*sink, ends.writer, description);
            WriteLines(*sink, 0, 10);
            close(ends.reader);
            const Clock::time_point start = Clock::now();
            WriteLines(*sink, 10, 20);
            FinishSink(*sink, 1000);
            EXPECT_LT(MsSince(start), FRAME_BOUND_MS);
            EXPECT_TRUE(sink->gone);
            EXPECT_FALSE(sink->lost);
            EXPECT_FALSE(SinkWaiting(*sink));
            StopSink(*sink);
            close(ends.writer);
        }
    }
}

// A write that fails (ENOSPC here) loses the report, and says so.
TEST_F(ReportSinkTest, AFullDeviceLosesTheReport)
{
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    auto sink = NewSink();
    StartSink(*sink, full);
    const Clock::time_point start = Clock::now();
    WriteLines(*sink, 0, 100);
    FinishSink(*sink, 1000);
    EXPECT_LT(MsSince(start), FRAME_BOUND_MS);
    EXPECT_TRUE(sink->lost);
    EXPECT_TRUE(sink->gone);
    StopSink(*sink);
    close(full);
}

// The program's report at exit, in a child of this process: lines that still wait when it calls
// exit() reach a reader that takes them, with no call of its own to drain them.
TEST(ReportAtExit, LinesStillWaitingReachTheReader)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    constexpr int LINES = 400;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        StartReport();
        for (int n = 0; n < LINES; ++n)
            ReportLine("%s", Line(n).c_str());
        std::exit(0);
    }
    close(ends[1]);
    // Long enough for the child to reach exit() with lines waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string got = ReadToEnd(ends[0]);
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string want = Lines(0, LINES);
    EXPECT_TRUE(got == want) << Difference(want, got);
}

}  // namespace
