/*
 * Runs an Xvfb server and programs against it as child processes, all started through one
 * fork-and-exec helper. StartXServer comes first and fills in the display string that the tool and
 * client calls take; StopXServer ends the server and clears it. Tools run to completion with their
 * output captured, while a client keeps running until its pid is handed to StopXClient. A wait for
 * a child runs to a steady-clock deadline, after which the child is killed and reaped.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

constexpr int SERVER_START_TIMEOUT_MS = 15000;
constexpr int STOP_GRACE_MS = 3000;
constexpr int WINDOW_POLL_MS = 50;

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit at all: 20 ms past the deadline
// gives 0, not -20.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The parent's environment with DISPLAY replaced; built before fork so the child only execs.
std::vector<std::string> EnvironmentWithDisplay(const std::string& display)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

// Builds the null-terminated array execvpe expects. The pointers refer into `strings`, which must
// stay alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child to exit, killing it once the deadline has passed; returns its wait status.
int ReapChild(pid_t pid, Clock::time_point deadline, bool* timedOut)
{
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        // Only an interrupted wait is tried again; another failure returns -1, which RunXTool
        // tests for before decoding the status.
        if (done < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline) {
            if (timedOut != nullptr)
                *timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Starts argv[0], looked up on PATH, with stdin on /dev/null and stdout and stderr on the given
// descriptors, or on /dev/null for -1. Returns -1 when fork fails; a failed exec shows only later,
// as exit status 127.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int outFd, int errFd, int keepFd)
{
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(devNull, 0);
        dup2(outFd >= 0 ? outFd : devNull, 1);
        dup2(errFd >= 0 ? errFd : devNull, 2);
        // dup2 leaves its copies open across exec, but `keepFd` stays under its own number, so its
        // close-on-exec flag has to be cleared, here in the child only.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        // A process group of its own keeps a Ctrl-C typed at the tests' terminal from reaching the
        // child.
        setpgid(0, 0);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (devNull >= 0)
        close(devNull);
    return pid;
}

}  // namespace

bool StartXServer(XServer& server, std::string& error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      "640x480x24", "-nolisten", "tcp", "-noreset"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    server.pid = Spawn(argv, env, -1, -1, fds[1]);
    // With the parent's write end closed, an Xvfb that exits early ends the read loop with end of
    // file instead of letting it run out the 15 seconds.
    close(fds[1]);
    if (server.pid < 0) {
        close(fds[0]);
        error = "fork failed";
        return false;
    }

    // Xvfb writes the display number and a line break once it accepts clients.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::milliseconds(SERVER_START_TIMEOUT_MS);
    for (;;) {
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, MillisecondsLeft(deadline));
        if (ready <= 0)
            break;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error = "Xvfb did not report a display number";
        StopXServer(server);
        return false;
    }
    server.display = ":" + number;
    return true;
}

void StopXServer(XServer& server)
{
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        ReapChild(server.pid, Clock::now() + std::chrono::milliseconds(STOP_GRACE_MS), nullptr);
    }
    server.pid = -1;
    server.display.clear();
}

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
    const pid_t pid = Spawn(argv, EnvironmentWithDisplay(display), outPipe[1], errPipe[1], -1);
    close(outPipe[1]);
    close(errPipe[1]);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int openStreams = 2;
    // Both pipes are read together: a tool that filled one while the parent waited on the other
    // would block.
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
                // End of file or a read error. poll ignores negative descriptors, so this entry
                // drops out while the other is still read.
                streams[i].fd = -1;
                --openStreams;
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    if (pid < 0)
        return result;

    bool timedOut = false;
    const int status = ReapChild(pid, deadline, &timedOut);
    // `result.status` keeps its initial value after a timeout, a failed wait or death by a signal.
    if (!timedOut && status >= 0 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

pid_t StartXClient(const std::string& display, const std::vector<std::string>& argv)
{
    return Spawn(argv, EnvironmentWithDisplay(display), -1, -1, -1);
}

void StopXClient(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    ReapChild(pid, Clock::now() + std::chrono::milliseconds(STOP_GRACE_MS), nullptr);
}

// The anchors make the pattern match the whole class, and `wmClass` is itself read as a regular
// expression. Of several ids the first line is returned: "123\n456\n" gives "123". The deadline is
// checked after a search, so one runs even with a timeout of 0.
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
