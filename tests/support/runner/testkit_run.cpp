/*
 * Starts one program run with an environment built for it, keeps its output flowing while a test
 * waits on it, and gathers the outcome into a RunResult. StartProgram fills a RunningProgram, the
 * state that the later calls share: process id, descriptors, text read so far and file paths.
 * Waits alternate a check with a short Drain, since a program whose output nobody reads would
 * stall on a full pipe. Commands go in through a FIFO and sync tokens come back through the status
 * file. WaitForExit and Terminate both end in Collect, which reaps or kills the program, and then
 * Finish, which reads the files before the scratch folder goes.
 */
#include "program_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "program_env.h"
#include "sanitized_build.h"

// POSIX has the program declare it; unistd.h does only under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Caps one poll, so that a waiting loop looks at its condition and its deadline again at least
// about every 20 ms.
constexpr int POLL_SLICE_MS = 20;
// How long Collect waits after SIGKILL for the child to become reapable.
constexpr double KILL_GRACE_SECONDS = 5;

// One slice of a wait, so output is drained while the program runs.
int MsUntil(Deadline deadline)
{
    // With 3 s left this gives 20, with 7 ms left 7, and once the deadline has passed 0, so the
    // last Drain doesn't block.
    return std::min(MillisecondsLeft(deadline), POLL_SLICE_MS);
}

// True for a name the setup sets and also for one it unsets: either way the test has decided about
// it, and the kit's default must stay out.
bool HasEnv(const RunSpec& setup, const std::string& name)
{
    for (const auto& pair : setup.env)
        if (pair.first == name)
            return true;
    return std::any_of(setup.unset.begin(), setup.unset.end(), [&](const std::string& gone) { return gone == name; });
}

// Pairs are gathered in order of rising priority, because EnvironmentWith lets a later pair
// replace an earlier one of the same name.
std::vector<std::string> BuildEnvironment(const RunSpec& setup, const RunningProgram& running,
                                          const std::string& scriptPath)
{
    std::vector<std::pair<std::string, std::string>> set;
    // SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS stays the program's own default.
    if (setup.headless && !HasEnv(setup, "SDL_VIDEODRIVER"))
        set.emplace_back("SDL_VIDEODRIVER", "dummy");
    if (setup.preload)
        set.emplace_back("LD_PRELOAD", PreloadList());
    // The preload comes before the sanitizer runtime in the load order.
    if (SANITIZED_BUILD && setup.preload && !HasEnv(setup, "ASAN_OPTIONS"))
        set.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
    if (!scriptPath.empty())
        set.emplace_back("VPAD_SCRIPT", scriptPath);
    set.emplace_back("VPAD_STATUS", running.statusPath);
    // The pads' testbed is made in TMPDIR: a killed run leaves it in the scratch folder.
    if (setup.preload && !HasEnv(setup, "TMPDIR"))
        set.emplace_back("TMPDIR", running.scratchDir);
    if (!running.controlPath.empty())
        set.emplace_back("VPAD_CONTROL", running.controlPath);
    if (!running.tracePath.empty())
        set.emplace_back("VPAD_TRACE", running.tracePath);
    // Appended last, so a test's own value wins over the kit's for the same name.
    for (const auto& pair : setup.env)
        set.push_back(pair);

    // Never inherit another run's settings, nor the user's for SDL.
    std::vector<std::string> unset = setup.unset;
    for (const char* name : PROGRAM_FILLS)
        unset.emplace_back(name);
    for (const char* name : PROGRAM_READS)
        unset.emplace_back(name);
    // The prefix test catches whatever VPAD_ names the caller holds. Without it, a run started
    // with no trace would inherit an outer VPAD_TRACE and write to that file.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = std::string(*entry).substr(0, std::string(*entry).find('='));
        if (name.rfind("VPAD_", 0) == 0 || name == "LD_PRELOAD")
            unset.emplace_back(name);
    }
    // A name in setup.unset is dropped from the pairs as well, so a test can remove even a
    // variable the kit has just added. Names unset only by the loops above keep their pairs.
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& pair : set) {
        bool removed = false;
        for (const auto& gone : setup.unset)
            removed = removed || gone == pair.first;
        if (!removed)
            kept.push_back(pair);
    }
    return EnvironmentWith(kept, unset);
}

// What a cooked terminal wrote as "\r\n" since `before` becomes '\n' again.
void UncookNewLines(RunningProgram& running, std::size_t before)
{
    if (!running.crlf || running.err.size() == before)
        return;
    // A '\r' read last time may stand before this time's '\n'.
    std::size_t at = before > 0 ? before - 1 : 0;
    // Only the '\r' is erased, and a '\r' without '\n' stays. With "a\r" read first and "\nb"
    // next, `before` is 2, the search starts at 1 and the text becomes "a\nb". Nothing before
    // errMatched moves, since a matched line ends in '\n'.
    while ((at = running.err.find("\r\n", at)) != std::string::npos)
        running.err.erase(at, 1);
}

// Reads whatever the pipes hold now; closes a pipe at its end.
void Drain(RunningProgram& running, int waitMs)
{
    // While the report is held, this -1 takes the place of errPipe, so standard error is skipped
    // but standard output is still read. It is a named variable because OutputStream refers to its
    // descriptor, through which DrainStreams sets errPipe or outPipe to -1 at the end.
    int held = -1;
    OutputStream streams[2] = {{running.holdErr ? held : running.errPipe, running.err}, {running.outPipe, running.out}};
    // With nothing open to poll, the wait becomes a sleep, so callers' loops don't spin at full
    // speed.
    if (streams[0].fd < 0 && streams[1].fd < 0) {
        if (waitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return;
    }
    const std::size_t before = running.err.size();
    DrainStreams(streams, 2, waitMs);
    UncookNewLines(running, before);
}

// Reaps the child if it has ended; true once it has.
bool Reap(RunningProgram& running)
{
    // A child can be reaped only once, and its pid may then be reused, so the first success is
    // remembered and the pid isn't asked about again.
    if (running.exited)
        return true;
    ChildEnd end;
    if (!ReapChild(running.pid, end))
        return false;
    running.exited = true;
    running.result.exitStatus = end.exitStatus;
    running.result.signal = end.signal;
    return true;
}

// Also called when a start fails; both pipes are -1 then, and the loop is skipped.
void Finish(RunningProgram& running)
{
    running.holdErr = false;
    // At most 100 passes of up to 20 ms, about 2 s: a process that outlives the program and still
    // holds a pipe open can't keep the kit here forever.
    for (int spins = 0; (running.errPipe >= 0 || running.outPipe >= 0) && spins < 100; ++spins) {
        const std::size_t before = running.err.size();
        Drain(running, POLL_SLICE_MS);
        // The program has gone: a datagram socket that holds nothing more is read to its end.
        if (running.noEnd && running.exited && running.err.size() == before && running.outPipe < 0) {
            close(running.errPipe);
            running.errPipe = -1;
        }
    }
    if (running.controlFd >= 0)
        close(running.controlFd);
    running.controlFd = -1;
    running.result.err = running.err;
    running.result.out = running.out;
    running.result.status = ReadFile(running.statusPath);
    if (!running.tracePath.empty())
        running.result.trace = ReadFile(running.tracePath);
    // Must come after the status and trace files are read, as they may lie in this folder. A
    // folder passed in by the setup isn't owned here and stays.
    running.ownScratch.reset();
}

RunResult Collect(RunningProgram& running, double timeoutSeconds)
{
    // No program was started: the result goes back as it stands, with the problem StartProgram
    // recorded.
    if (running.pid < 0)
        return running.result;
    const auto deadline = After(timeoutSeconds);
    // Reap is asked before the clock, so a program that has already ended is noticed even with a
    // timeout of 0.
    while (!Reap(running) && Clock::now() < deadline)
        Drain(running, MsUntil(deadline));
    if (!running.exited) {
        running.result.timedOut = true;
        running.result.problem += "timed out; killed. ";
        // The negative pid addresses the whole process group, which StartChild made for the child,
        // so its own children go too.
        kill(-running.pid, SIGKILL);
        const auto grace = After(KILL_GRACE_SECONDS);
        while (!Reap(running) && Clock::now() < grace)
            Drain(running, MsUntil(grace));
    }
    Finish(running);
    return running.result;
}

}  // namespace

std::string PadwatchExecutable()
{
    const char* other = std::getenv("PADWATCH_UNDER_TEST");
    // An empty variable counts as unset.
    return other != nullptr && *other != '\0' ? other : PADWATCH_EXECUTABLE;
}

std::string PreloadLibrary()
{
    return VPAD_PRELOAD_LIBRARY;
}

std::string PreloadList()
{
    return std::string(VPAD_UMOCKDEV_PRELOAD) + ":" + PreloadLibrary();
}

std::string PictureDataDir()
{
    return PADWATCH_DATA_DIR;
}

// Fills parent/name with an entry for each picture name not in `omit`, and returns its path, or ""
// when a step fails. A name in both `omit` and `replace` is left out.
std::string MakeWorkDir(const std::string& parent, const std::vector<std::string>& omit,
                        const std::vector<std::pair<std::string, std::string>>& replace, const std::string& name)
{
    const fs::path dir = fs::path(parent) / name;
    std::error_code error;
    fs::create_directories(dir, error);
    if (error)
        return "";
    for (int slot = 0; slot < IMAGE_COUNT; ++slot) {
        const char* picture = imageFiles[slot];
        bool omitted = false;
        for (const auto& gone : omit)
            omitted = omitted || gone == picture;
        if (omitted)
            continue;
        fs::path source = fs::path(PictureDataDir()) / picture;
        // There is no break, so the last pair for a picture wins.
        for (const auto& pair : replace)
            if (pair.first == picture)
                source = pair.second;
        // A folder or a FIFO in a picture's place is made anew: neither can be copied.
        if (fs::is_directory(source))
            fs::create_directory(dir / picture, error);
        else if (fs::is_fifo(source) && mkfifo((dir / picture).c_str(), 0644) != 0)
            return "";
        else if (!fs::is_fifo(source))
            fs::copy_file(source, dir / picture, fs::copy_options::overwrite_existing, error);
        if (error)
            return "";
    }
    return dir.string();
}

bool StartProgram(const RunSpec& setup, RunningProgram& running)
{
    // Forgets an earlier run's pid and descriptors without ending or closing them, so that run
    // must be collected first.
    running = RunningProgram{};
    running.scratchDir = setup.scratchDir;
    if (running.scratchDir.empty()) {
        running.ownScratch = std::make_unique<ScratchDir>();
        running.scratchDir = running.ownScratch->path;
        if (running.scratchDir.empty()) {
            running.result.problem = "can't make a scratch folder";
            return false;
        }
    }
    // The pid separates processes sharing a scratch folder and the counter separates runs within
    // one: process 4242's first run uses names starting with "vpad-4242-1".
    static std::atomic<int> runCounter{0};
    const std::string base = running.scratchDir + "/vpad-" + std::to_string(getpid()) + "-" +
                             std::to_string(++runCounter);
    // From here an empty workDir also marks a failed preparation: later steps clear it, and one
    // check below reports them all.
    std::string workDir = setup.workDir.empty() ? MakeWorkDir(running.scratchDir) : setup.workDir;
    std::string scriptPath;
    if (!setup.scenario.empty()) {
        scriptPath = base + ".scenario";
        if (!WriteFile(scriptPath, setup.scenario))
            workDir.clear();
    }
    running.statusPath = base + ".status";
    if (setup.trace)
        running.tracePath = base + ".trace";
    // The preload is the FIFO's reader, so without it there is no control path and SendCommand
    // fails at once.
    if (setup.control && setup.preload) {
        running.controlPath = base + ".control";
        // mkfifo fails when the name exists, so a leftover goes first.
        unlink(running.controlPath.c_str());
        if (mkfifo(running.controlPath.c_str(), 0600) != 0)
            workDir.clear();
    }
    if (workDir.empty()) {
        running.result.problem = "can't prepare the working folder or the run's files in " + running.scratchDir;
        Finish(running);
        return false;
    }

    const std::string executable = setup.executable.empty() ? PadwatchExecutable() : setup.executable;
    ChildSpec child;
    child.argv = {executable};
    child.env = BuildEnvironment(setup, running, scriptPath);
    child.workDir = workDir;
    int outRead = -1;
    int errRead = -1;
    const pid_t pid = StartPipedChild(child, outRead, errRead, setup.errChannel);
    if (pid < 0) {
        running.result.problem = "can't start " + executable;
        Finish(running);
        return false;
    }
    running.pid = pid;
    running.crlf = setup.errChannel == ErrChannel::CookedTerminal;
    running.noEnd = setup.errChannel == ErrChannel::Datagram;
    running.errPipe = errRead;
    running.outPipe = outRead;
    // Only the kit's reading ends become non-blocking; the program still blocks when its pipe is
    // full, which HoldReport relies on.
    fcntl(running.errPipe, F_SETFL, O_NONBLOCK);
    fcntl(running.outPipe, F_SETFL, O_NONBLOCK);
    running.result.started = true;
    return true;
}

bool WaitForLine(RunningProgram& running, const std::string& line, double timeoutSeconds)
{
    const auto deadline = After(timeoutSeconds);
    // Local progress only: errMatched moves on a match alone, so lines passed over by a failed
    // wait can still be matched by the next. With "a\nb\nc\n", finding "b" sets it to 4, and "a"
    // is out of reach afterwards.
    std::size_t start = running.errMatched;  // complete lines before it are checked already
    for (;;) {
        for (std::size_t end; (end = running.err.find('\n', start)) != std::string::npos; start = end + 1) {
            if (running.err.compare(start, end - start, line) == 0) {
                running.errMatched = end + 1;
                return true;
            }
        }
        // An ended program isn't enough: while the pipe is open, its last lines may still be
        // unread.
        if (running.errPipe < 0 && Reap(running))
            return false;  // ended without it
        if (Clock::now() >= deadline)
            return false;
        Drain(running, MsUntil(deadline));
    }
}

void ReadOutput(RunningProgram& running, double waitSeconds)
{
    // A single pass: it returns as soon as a stream is ready, not after the full wait. 0.25 gives
    // 250 ms, and fractions of a millisecond are cut off.
    Drain(running, static_cast<int>(waitSeconds * 1000));
}

void HoldReport(RunningProgram& running, bool hold)
{
    running.holdErr = hold;
}

bool WaitForFullReport(RunningProgram& running, double timeoutSeconds)
{
    // Lines of a few dozen bytes fill a pipe's pages unevenly, so "full" is: no longer filling.
    constexpr auto STEADY = std::chrono::milliseconds(300);
    // A socket or a terminal has no pipe size: any steady amount will do there.
    const int pipeSize = fcntl(running.errPipe, F_GETPIPE_SZ);
    // A pipe of 65536 bytes must hold more than 32768; with no pipe size, the 2 makes two waiting
    // bytes enough.
    const int capacity = pipeSize > 0 ? pipeSize : 2;
    const auto deadline = After(timeoutSeconds);
    int last = -1;
    auto since = Clock::now();
    while (running.holdErr && capacity > 0) {
        int held = 0;
        // FIONREAD tells how many bytes wait without taking them.
        if (ioctl(running.errPipe, FIONREAD, &held) != 0)
            return false;
        // Any change restarts the 0.3 s. Starting `last` at -1 makes the first reading count as a
        // change.
        if (held != last) {
            last = held;
            since = Clock::now();
        } else if (held > capacity / 2 && Clock::now() - since >= STEADY) {
            return true;
        }
        if (Reap(running) || Clock::now() >= deadline)
            return false;
        // Standard error is held, so this empties only standard output, where the program could
        // otherwise stall first.
        Drain(running, MsUntil(deadline));
    }
    return false;
}

// Reads directly instead of through Drain, to keep to the size limit. `bytes` must be above 0,
// because a read of 0 bytes returns 0 and would pass for the end.
bool ReadReportSlowly(RunningProgram& running, std::size_t bytes, int pauseMs, double seconds)
{
    running.holdErr = false;
    std::vector<char> chunk(bytes);
    const auto deadline = After(seconds);
    while (running.errPipe >= 0) {
        if (Clock::now() >= deadline)
            return false;
        pollfd ready = {running.errPipe, POLLIN, 0};
        if (poll(&ready, 1, pauseMs) > 0) {
            const ssize_t got = read(running.errPipe, chunk.data(), chunk.size());
            if (got > 0) {
                const std::size_t before = running.err.size();
                running.err.append(chunk.data(), static_cast<std::size_t>(got));
                UncookNewLines(running, before);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // A pipe ends with 0 and a pseudo-terminal with an error such as EIO; EAGAIN and
                // EINTR only mean trying again.
                close(running.errPipe);
                running.errPipe = -1;
                break;
            }
        }
        // Only records the exit: the loop goes on, since text may remain after the program has
        // gone.
        Reap(running);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

void CloseReport(RunningProgram& running)
{
    if (running.errPipe >= 0)
        close(running.errPipe);
    // With -1, later drains skip it, and WaitForLine can match only what was read before.
    running.errPipe = -1;
}

bool SendCommand(RunningProgram& running, const std::string& command, double timeoutSeconds)
{
    if (running.controlPath.empty() || running.pid < 0)
        return false;
    const auto deadline = After(timeoutSeconds);
    // The preload opens its end inside SDL_Init; until then there is no reader.
    while (running.controlFd < 0) {
        // Opened without blocking, a FIFO with no reader fails at once instead of hanging, so the
        // loop can retry. The descriptor is kept for later commands until Finish closes it.
        running.controlFd = open(running.controlPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (running.controlFd >= 0)
            break;
        if (Reap(running) || Clock::now() >= deadline)
            return false;
        Drain(running, MsUntil(deadline));
    }
    const std::string line = command + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t wrote = write(running.controlFd, line.data() + sent, line.size() - sent);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN)
            return false;
        if (Reap(running) || Clock::now() >= deadline)
            return false;
        // A full FIFO empties only when the program reads it, and a program stuck on unread output
        // never would.
        Drain(running, MsUntil(deadline));
    }
    return true;
}

bool Sync(RunningProgram& running, double timeoutSeconds)
{
    // The first call sends "sync kit-1". A fresh number per call keeps an older token in the
    // status file from answering, and whole lines are compared, so "kit-10" doesn't pass for
    // "kit-1".
    const std::string token = "kit-" + std::to_string(++running.syncCounter);
    if (!SendCommand(running, "sync " + token, timeoutSeconds))
        return false;
    // The timeout starts afresh here, so sending and waiting may each take the full time.
    const auto deadline = After(timeoutSeconds);
    for (;;) {
        for (const std::string& line : Lines(ReadFile(running.statusPath)))
            if (line == token)
                return true;
        if (Reap(running) || Clock::now() >= deadline)
            return false;
        Drain(running, MsUntil(deadline));
    }
}

RunResult WaitForExit(RunningProgram& running, double timeoutSeconds)
{
    return Collect(running, timeoutSeconds);
}

RunResult Terminate(RunningProgram& running, double timeoutSeconds)
{
    // Reaping first keeps SIGTERM from going to a pid that is no longer this child's. It goes to
    // the program alone, unlike the SIGKILL in Collect.
    if (running.pid > 0 && !Reap(running))
        kill(running.pid, SIGTERM);
    return Collect(running, timeoutSeconds);
}
