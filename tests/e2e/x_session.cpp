#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testkit_process.h"
#include "xwd_image.h"

namespace {

constexpr double STOP_GRACE_SECONDS = 3;
constexpr int WINDOW_POLL_MS = 50;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ToolResult RunXTool(const std::string& display, const std::vector<std::string>& argv, int timeoutMs)
{
    ToolResult result;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    ChildSpec spec;
    spec.argv = argv;
    spec.env = EnvironmentWith({{"DISPLAY", display}});
    spec.out = outPipe[1];
    spec.err = errPipe[1];
    const pid_t pid = StartChild(spec);
    close(outPipe[1]);
    close(errPipe[1]);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int openStreams = 2;
    while (openStreams > 0 && pid > 0) {
        const int ready = poll(streams, 2, MillisecondsLeft(deadline));
        if (ready <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                streams[i].fd = -1;
                --openStreams;
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    if (pid < 0)
        return result;

    const ChildEnd end = WaitChild(pid, MillisecondsLeft(deadline) / 1000.0);
    if (!end.killed && end.signal == 0)
        result.status = end.exitStatus;
    return result;
}

pid_t StartXClient(const std::string& display, const std::vector<std::string>& argv)
{
    ChildSpec spec;
    spec.argv = argv;
    spec.env = EnvironmentWith({{"DISPLAY", display}});
    return StartChild(spec);
}

void StopXClient(pid_t pid)
{
    StopChild(pid, STOP_GRACE_SECONDS);
}

std::string FindWindowByClass(const std::string& display, const std::string& wmClass, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ToolResult found =
            RunXTool(display, {"xdotool", "search", "--onlyvisible", "--class", "^" + wmClass + "$"});
        if (found.status == 0 && !found.out.empty())
            return found.out.substr(0, found.out.find('\n'));
        if (Clock::now() >= deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(WINDOW_POLL_MS));
    }
}

bool CaptureWindow(const std::string& display, const std::string& window, RgbaPicture& picture,
                   std::string& error)
{
    const ToolResult dump = RunXTool(display, {"xwd", "-silent", "-id", window});
    if (dump.status != 0) {
        error = "xwd failed: " + dump.err;
        return false;
    }
    const std::vector<std::uint8_t> bytes(dump.out.begin(), dump.out.end());
    return DecodeXwd(bytes, picture, error);
}
