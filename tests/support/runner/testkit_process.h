#pragma once

// Child processes and private X servers, for the tests and the measuring program.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Deadlines for the waits of the kit and its users.
using Deadline = std::chrono::steady_clock::time_point;
Deadline After(double seconds);
int MillisecondsLeft(Deadline deadline);  // 0 once it has passed

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH
    std::vector<std::string> env;   // the whole environment, NAME=VALUE
    std::string workDir;            // empty: the caller's
    int in = -1;                    // descriptors for 0, 1 and 2; -1: /dev/null
    int out = -1;
    int err = -1;
    int keepFd = -1;  // one more descriptor the child keeps across exec
};

// The caller's environment with `set` added or replacing (a later pair replaces an earlier one of
// the same name) and `unset` removed.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set,
                                         const std::vector<std::string>& unset = {});

// Starts the child in its own process group, killed when its starter dies; -1 when it can't.
// The child exits with 126 when it can't enter workDir, 127 when it can't exec.
pid_t StartChild(const ChildSpec& child);

// What a child's standard error is joined to: a pipe, a Unix stream socket (as a journal takes
// it), a pseudo-terminal in raw mode (bytes pass unchanged) or in the mode a terminal emulator
// leaves it (output post-processing on: '\n' goes out as "\r\n"), a Unix datagram or seqpacket
// socket (whole messages).
enum class ErrChannel { Pipe, Socket, Terminal, CookedTerminal, Datagram, SeqPacket };

// StartChild with its standard output on a fresh pipe and its standard error on a fresh channel,
// whose reading ends come back in outRead and errRead (-1 with the pid -1 when it can't).
pid_t StartPipedChild(ChildSpec child, int& outRead, int& errRead, ErrChannel errChannel = ErrChannel::Pipe);

struct ChildEnd {
    bool ended = false;
    bool killed = false;  // the time ran out and its process group got SIGKILL
    int exitStatus = -1;  // 0..255 when it exited
    int signal = 0;       // the signal that ended it, else 0
};

// Without waiting: true, with `end` filled, once the child has ended (it is reaped then).
bool ReapChild(pid_t pid, ChildEnd& end, rusage* usage = nullptr);

// Waits up to `seconds`, then kills the child's process group and reaps it.
ChildEnd WaitChild(pid_t pid, double seconds, rusage* usage = nullptr);

// SIGTERM, then WaitChild.
ChildEnd StopChild(pid_t pid, double seconds);

// A child's output stream and what has been read from it.
struct OutputStream {
    int& fd;  // -1 once it has ended (it is closed then)
    std::string& text;
};

// Waits up to waitMs for any open stream, then reads once from each that is ready. False when
// none got ready in time.
bool DrainStreams(OutputStream* streams, int count, int waitMs);

struct ToolResult {
    int status = -1;  // exit status, or -1 when it did not exit by itself in time
    std::string out;
    std::string err;
};

// Runs a tool to its end with its output captured, killing it after `seconds`.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds);

// A private Xvfb server on a display number it picked itself, so parallel runs never meet.
struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// `options` go on Xvfb's command line (e.g. {"-auth", file}).
bool StartXServer(XServer& server, std::string& error, const std::string& screen = "640x480x24",
                  const std::vector<std::string>& options = {});
void StopXServer(XServer& server);
