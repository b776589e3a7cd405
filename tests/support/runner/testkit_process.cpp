/*
 * Starts, watches and ends child processes for the kit, and reads what they write. StartChild
 * forks and execs; StartPipedChild wraps it with a pipe for standard output and a chosen channel
 * for standard error. DrainStreams then collects both, while WaitChild polls ReapChild until the
 * child ends, or kills it once the deadline passes. RunTool runs that whole sequence for one
 * command, and StartXServer uses the same parts for a longer-lived Xvfb, which StopXServer ends.
 */
#include "testkit_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

// POSIX has the program declare it; unistd.h does only under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

using Clock = std::chrono::steady_clock;

constexpr int REAP_POLL_MS = 5;
constexpr double SERVER_START_SECONDS = 15;
constexpr double SERVER_STOP_SECONDS = 3;

// The result points into `strings`, which must outlive it and stay unchanged; exec finds the end
// of the list by the closing null.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

Deadline After(double seconds)
{
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

int MillisecondsLeft(Deadline deadline)
{
    // Rounded down and never negative: poll takes a negative timeout as no limit, so a passed
    // deadline must give 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set,
                                         const std::vector<std::string>& unset)
{
    auto named = [](const std::string& entry, const std::string& name) {
        // The '=' check keeps a name from matching a longer one: PATH does not match PATHEXT=x,
        // since the character after it is E.
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const std::string& name : unset)
            dropped = dropped || named(entry, name);
        for (const auto& pair : set)
            dropped = dropped || named(entry, pair.first);
        if (!dropped)
            env.push_back(entry);
    }
    for (std::size_t i = 0; i < set.size(); ++i) {
        bool replaced = false;
        // The last value given for a name wins, so {A,1}, {A,2} adds only A=2. These entries are
        // added after the inherited ones are filtered, so a name in both `set` and `unset` ends up
        // set.
        for (std::size_t later = i + 1; later < set.size(); ++later)
            replaced = replaced || set[later].first == set[i].first;
        if (!replaced)
            env.push_back(set[i].first + "=" + set[i].second);
    }
    return env;
}

pid_t StartChild(const ChildSpec& child)
{
    if (child.argv.empty())
        return -1;
    // Everything the child needs is made before fork, so it only calls async-signal-safe functions.
    std::vector<std::string> argv = child.argv;
    std::vector<std::string> env = child.env;
    const std::vector<char*> args = Pointers(argv);
    const std::vector<char*> envp = Pointers(env);
    const char* workDir = child.workDir.empty() ? nullptr : child.workDir.c_str();
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group lets WaitChild kill the child together with helpers it started.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id shows that.
        if (getppid() != parent)
            _exit(127);
        // The copies dup2 makes stay open across exec, even when the originals are marked
        // close-on-exec.
        dup2(child.in >= 0 ? child.in : devNull, 0);
        dup2(child.out >= 0 ? child.out : devNull, 1);
        dup2(child.err >= 0 ? child.err : devNull, 2);
        if (child.keepFd > 2)
            fcntl(child.keepFd, F_SETFD, 0);
        if (workDir != nullptr && chdir(workDir) != 0)
            _exit(126);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (devNull >= 0)
        close(devNull);
    if (pid > 0)
        setpgid(pid, pid);  // also here, so a kill of the group can't race the child's own call
    return pid;
}

bool ReapChild(pid_t pid, ChildEnd& end, rusage* usage)
{
    // A reaped pid must not be waited for again, as the system may give it to another process.
    if (end.ended)
        return true;
    int status = 0;
    const pid_t done = wait4(pid, &status, WNOHANG, usage);
    if (done != pid) {
        if (done < 0 && errno == ECHILD)
            end.ended = true;  // reaped elsewhere or never ours: nothing to wait for
        return end.ended;
    }
    end.ended = true;
    if (WIFEXITED(status))
        end.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return true;
}

ChildEnd WaitChild(pid_t pid, double seconds, rusage* usage)
{
    ChildEnd end;
    if (pid <= 0) {
        end.ended = true;
        return end;
    }
    const auto deadline = After(seconds);
    while (!ReapChild(pid, end, usage)) {
        if (Clock::now() >= deadline) {
            end.killed = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            // SIGKILL can't be caught, so this wait has no deadline. A child that ended just
            // before the kill still reports its own exit status, with `killed` set.
            while (!ReapChild(pid, end, usage))
                std::this_thread::sleep_for(std::chrono::milliseconds(REAP_POLL_MS));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(REAP_POLL_MS));
    }
    return end;
}

ChildEnd StopChild(pid_t pid, double seconds)
{
    // The check matters: kill with pid -1 would signal every process this one may signal. SIGTERM
    // goes to the child alone; its group is killed only if the time runs out.
    if (pid > 0)
        kill(pid, SIGTERM);
    return WaitChild(pid, seconds);
}

namespace {

// A fresh channel: [0] the end the kit reads, [1] the child's end.
bool OpenErrChannel(ErrChannel channel, int ends[2])
{
    if (channel == ErrChannel::Pipe)
        return pipe2(ends, O_CLOEXEC) == 0;
    if (channel == ErrChannel::Socket)
        return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
    if (channel == ErrChannel::Datagram)
        return socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) == 0;
    if (channel == ErrChannel::SeqPacket)
        return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0;
    // The remaining channels are pseudo-terminals: the kit holds the master side and the child
    // gets the slave.
    ends[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ends[0] < 0)
        return false;
    termios raw;
    const char* name = grantpt(ends[0]) == 0 && unlockpt(ends[0]) == 0 ? ptsname(ends[0]) : nullptr;
    ends[1] = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (ends[1] < 0 || tcgetattr(ends[1], &raw) != 0) {
        close(ends[0]);
        if (ends[1] >= 0)
            close(ends[1]);
        return false;
    }
    // Raw mode passes bytes through as written; otherwise the terminal's default settings stay,
    // which turn "\n" into "\r\n".
    if (channel == ErrChannel::Terminal) {
        cfmakeraw(&raw);
        tcsetattr(ends[1], TCSANOW, &raw);
    }
    return true;
}

}  // namespace

pid_t StartPipedChild(ChildSpec child, int& outRead, int& errRead, ErrChannel errChannel)
{
    outRead = errRead = -1;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return -1;
    if (!OpenErrChannel(errChannel, errPipe)) {
        close(outPipe[0]);
        close(outPipe[1]);
        return -1;
    }
    child.out = outPipe[1];
    child.err = errPipe[1];
    const pid_t pid = StartChild(child);
    // The kit's copies of the child's ends must go, or reads would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return -1;
    }
    outRead = outPipe[0];
    errRead = errPipe[0];
    return pid;
}

bool DrainStreams(OutputStream* streams, int count, int waitMs)
{
    constexpr int MOST_STREAMS = 4;
    pollfd fds[MOST_STREAMS];
    OutputStream* polled[MOST_STREAMS];
    int open = 0;
    for (int i = 0; i < count && open < MOST_STREAMS; ++i) {
        if (streams[i].fd < 0)
            continue;
        fds[open] = {streams[i].fd, POLLIN, 0};
        polled[open++] = &streams[i];
    }
    if (open == 0 || poll(fds, open, waitMs) <= 0)
        return false;
    for (int i = 0; i < open; ++i) {
        // A hang-up is read too, since bytes may still be waiting. The stream closes only once
        // read gives 0 or a lasting error, such as a terminal gives when its other side is gone.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char chunk[65536];
        const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
        if (got > 0) {
            polled[i]->text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            close(polled[i]->fd);
            polled[i]->fd = -1;
        }
    }
    return true;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds)
{
    ToolResult result;
    ChildSpec child;
    child.argv = argv;
    child.env = env;
    int outRead = -1;
    int errRead = -1;
    const pid_t pid = StartPipedChild(child, outRead, errRead);
    if (pid < 0)
        return result;

    const auto deadline = After(seconds);
    OutputStream streams[2] = {{outRead, result.out}, {errRead, result.err}};
    // Both streams are read together, so a tool that fills one pipe can't block while the kit
    // waits on the other.
    while ((outRead >= 0 || errRead >= 0) && DrainStreams(streams, 2, MillisecondsLeft(deadline))) {
    }
    for (const int fd : {outRead, errRead})
        if (fd >= 0)
            close(fd);

    // Even with no time left, WaitChild tries one reap before it kills, so a tool that has already
    // ended keeps its status.
    const ChildEnd end = WaitChild(pid, MillisecondsLeft(deadline) / 1000.0);
    if (!end.killed && end.signal == 0)
        result.status = end.exitStatus;
    return result;
}

bool StartXServer(XServer& server, std::string& error, const std::string& screen,
                  const std::vector<std::string>& options)
{
    server = XServer{};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    ChildSpec child;
    child.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    child.argv.insert(child.argv.end(), options.begin(), options.end());
    child.env = EnvironmentWith({});
    // The arguments name this descriptor by number, so it must stay open under the same number
    // across exec.
    child.keepFd = fds[1];
    server.pid = StartChild(child);
    // With this copy closed, an Xvfb that dies early ends the read below instead of using up the
    // whole wait.
    close(fds[1]);
    if (server.pid < 0) {
        close(fds[0]);
        error = "can't start Xvfb";
        return false;
    }

    // Xvfb writes the display number and a line break once it accepts clients.
    std::string number;
    const auto deadline = After(SERVER_START_SECONDS);
    for (;;) {
        pollfd readable{fds[0], POLLIN, 0};
        if (poll(&readable, 1, MillisecondsLeft(deadline)) <= 0)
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
    // A report of "99\n" gives the display ":99".
    server.display = ":" + number;
    return true;
}

void StopXServer(XServer& server)
{
    StopChild(server.pid, SERVER_STOP_SECONDS);
    server = XServer{};
}
