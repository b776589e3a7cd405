#include "report_sink.h"

#include "bounded_write.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// What one write may carry after poll said "ready", where the report has to write to the shared
// descriptor itself: a pipe promises PIPE_BUF bytes, a terminal only some room, which a
// pseudo-terminal counts in 256-byte buffers. A socket is written with MSG_DONTWAIT instead.
constexpr std::size_t TERMINAL_CHUNK = 256;
constexpr std::size_t ANY_SIZE = SIZE_MAX;

// The exit drain waits in slices, and counts a slice as idle for no longer than the slice itself,
// so a stop (SIGSTOP, a suspended laptop) during the drain does not use up the budget.
constexpr int EXIT_WAIT_SLICE_MS = 50;

ssize_t WriteBounded(ReportSink& sink, const char* bytes, std::size_t length)
{
    bool expired = false;
    const ssize_t written = BoundedWrite(sink.fd, bytes, length, expired);
    if (expired)
        sink.stalled = true;
    return written;
}

// A pipe or terminal opened anew through /proc is an open file description of the program's
// own: it can be non-blocking without touching the one it shares with the shell. A blocking
// write is no answer there: a terminal that translates '\n' into "\r\n" needs more room than
// poll promised, and its write waits for a reader that may never come.
int OpenPrivateDescription(const ReportSink& sink)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", sink.given);
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat mine;
    struct stat shared;
    if (fstat(fd, &mine) == 0 && fstat(sink.given, &shared) == 0 && mine.st_dev == shared.st_dev &&
        mine.st_ino == shared.st_ino && mine.st_rdev == shared.st_rdev)
        return fd;
    close(fd);
    return -1;
}

void LearnSink(ReportSink& sink, SinkDescription description)
{
    struct stat info;
    const mode_t type = fstat(sink.given, &info) == 0 ? info.st_mode & S_IFMT : 0;
    sink.fd = sink.given;
    sink.chunk = ANY_SIZE;
    sink.messageMost = REPORT_LINE_MAX;
    sink.bounded = false;
    if (S_ISSOCK(type)) {
        int kind = 0;
        socklen_t size = sizeof kind;
        const bool stream = getsockopt(sink.given, SOL_SOCKET, SO_TYPE, &kind, &size) == 0 && kind == SOCK_STREAM;
        sink.kind = stream ? SinkKind::Socket : SinkKind::Message;
    } else if (S_ISFIFO(type) || (S_ISCHR(type) && isatty(sink.given) != 0)) {
        sink.kind = SinkKind::Stream;
        sink.fd = description == SinkDescription::MayReopen ? OpenPrivateDescription(sink) : -1;
        if (sink.fd < 0) {
            // No /proc, or a terminal this user may not open: the shared description, which
            // stays blocking for the others that hold it.
            sink.fd = sink.given;
            sink.chunk = S_ISFIFO(type) ? PIPE_BUF : TERMINAL_CHUNK;
            sink.bounded = StartBoundedWrites();
        }
    } else if (S_ISCHR(type)) {
        // Some other device: written in what poll promises, as a terminal would be.
        sink.kind = SinkKind::Stream;
        sink.chunk = TERMINAL_CHUNK;
        sink.bounded = StartBoundedWrites();
    } else {
        // Regular files and block devices never keep a writer waiting for a reader.
        sink.kind = SinkKind::Plain;
    }
}

void DropEverything(ReportSink& sink)
{
    sink.gone = true;
    sink.partialLength = sink.partialStart = 0;
    sink.dropped = 0;
    sink.head = sink.used = 0;
}

// A reader that went away is the user's choice (`| head -1`); any other failure loses lines.
void WriteFailed(ReportSink& sink, int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        return;
    if (error != EPIPE && error != ECONNREFUSED && error != ECONNRESET)
        sink.lost = true;
    DropEverything(sink);
}

// 1: ready to write (or failed, which the write will tell), 0: not now.
int WaitWritable(const ReportSink& sink, int timeoutMs)
{
    pollfd watch = {sink.fd, POLLOUT, 0};
    const int ready = poll(&watch, 1, timeoutMs);
    return ready > 0 ? 1 : 0;
}

ssize_t SendNow(const ReportSink& sink, const char* bytes, std::size_t length, int timeoutMs)
{
    ssize_t written = send(sink.fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && timeoutMs > 0 && WaitWritable(sink, timeoutMs) != 0)
        written = send(sink.fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    return written;
}

// Writes up to `length` bytes if the reader takes them now. Returns how many
// went out; 0 on "not now"; marks the report gone on any other failure.
std::size_t WriteNow(ReportSink& sink, const char* bytes, std::size_t length, int timeoutMs)
{
    if (length > sink.chunk)
        length = sink.chunk;
    ssize_t written;
    if (sink.kind == SinkKind::Socket || sink.kind == SinkKind::Message) {
        written = SendNow(sink, bytes, length, timeoutMs);
    } else {
        if (sink.bounded && sink.stalled)
            return 0;
        if (sink.kind != SinkKind::Plain && WaitWritable(sink, timeoutMs) == 0)
            return 0;
        written = sink.bounded ? WriteBounded(sink, bytes, length) : write(sink.fd, bytes, length);
    }
    if (written >= 0)
        return static_cast<std::size_t>(written);
    if (sink.kind == SinkKind::Message && errno == EMSGSIZE) {
        sink.lost = true;
        return length;
    }
    WriteFailed(sink, errno);
    return 0;
}

std::size_t RingFree(const ReportSink& sink)
{
    return REPORT_BUFFER_BYTES - sink.used;
}

char RingAt(const ReportSink& sink, std::size_t offset)
{
    return sink.ring[(sink.head + offset) % REPORT_BUFFER_BYTES];
}

void RingRemove(ReportSink& sink, std::size_t count)
{
    sink.head = (sink.head + count) % REPORT_BUFFER_BYTES;
    sink.used -= count;
}

// Length of the waiting line that starts `from` bytes in, '\n' included.
std::size_t RingLineLength(const ReportSink& sink, std::size_t from = 0)
{
    std::size_t end = from;
    while (end < sink.used && RingAt(sink, end) != '\n')
        ++end;
    return (end < sink.used ? end + 1 : end) - from;
}

void RingAppend(ReportSink& sink, const char* line, std::size_t length)
{
    while (RingFree(sink) < length) {
        RingRemove(sink, RingLineLength(sink));
        ++sink.dropped;
    }
    const std::size_t tail = (sink.head + sink.used) % REPORT_BUFFER_BYTES;
    const std::size_t first = length < REPORT_BUFFER_BYTES - tail ? length : REPORT_BUFFER_BYTES - tail;
    std::memcpy(sink.ring + tail, line, first);
    std::memcpy(sink.ring, line + first, length - first);
    sink.used += length;
}

bool Waiting(const ReportSink& sink)
{
    return sink.partialLength > sink.partialStart || sink.dropped != 0 || sink.used != 0;
}

// Writes `line` whole or keeps what the reader did not take as the partial line.
// Returns false when none of it went out.
bool WriteLine(ReportSink& sink, const char* line, std::size_t length, int timeoutMs)
{
    const std::size_t written = WriteNow(sink, line, length, timeoutMs);
    if (written == 0 || written == length || sink.gone)
        return written != 0;
    std::memcpy(sink.partial, line + written, length - written);
    sink.partialStart = 0;
    sink.partialLength = length - written;
    return true;
}

// Sends the first waiting lines as one message, as many whole lines as the socket has taken
// in one before. A message it finds too long is tried again smaller; a line that is too long
// alone is lost.
bool SendWaitingLines(ReportSink& sink, int timeoutMs)
{
    std::size_t length = RingLineLength(sink);
    while (length < sink.used) {
        const std::size_t next = RingLineLength(sink, length);
        if (length + next > sink.messageMost)
            break;
        length += next;
    }
    for (std::size_t i = 0; i < length; ++i)
        sink.message[i] = RingAt(sink, i);
    const ssize_t sent = SendNow(sink, sink.message, length, timeoutMs);
    if (sent >= 0 || errno == EMSGSIZE) {
        if (sent < 0 && length > RingLineLength(sink)) {
            sink.messageMost = length / 2;
            return true;
        }
        if (sent < 0)
            sink.lost = true;
        RingRemove(sink, length);
        return true;
    }
    WriteFailed(sink, errno);
    return false;
}

// One step of writing out what waits. Returns false when the reader takes nothing now.
bool DrainStep(ReportSink& sink, int timeoutMs)
{
    if (sink.partialLength > sink.partialStart) {
        const std::size_t written = WriteNow(sink, sink.partial + sink.partialStart,
                                             sink.partialLength - sink.partialStart, timeoutMs);
        sink.partialStart += written;
        return written != 0;
    }
    if (sink.dropped != 0) {
        char notice[64];
        const int length = std::snprintf(notice, sizeof notice,
                                         "Dropped %lu lines of the report: its reader fell behind.\n", sink.dropped);
        if (!WriteLine(sink, notice, static_cast<std::size_t>(length), timeoutMs))
            return false;
        sink.dropped = 0;
        return true;
    }
    if (sink.kind == SinkKind::Message)
        return SendWaitingLines(sink, timeoutMs);
    std::size_t contiguous = REPORT_BUFFER_BYTES - sink.head;
    if (contiguous > sink.used)
        contiguous = sink.used;
    const std::size_t written = WriteNow(sink, sink.ring + sink.head, contiguous, timeoutMs);
    if (written == 0)
        return false;
    // Bytes of a line cut by the write move out, so the ring still starts at a line.
    if (sink.ring[sink.head + written - 1] != '\n') {
        RingRemove(sink, written);
        const std::size_t rest = RingLineLength(sink);
        for (std::size_t i = 0; i < rest; ++i)
            sink.partial[i] = RingAt(sink, i);
        RingRemove(sink, rest);
        sink.partialStart = 0;
        sink.partialLength = rest;
        return true;
    }
    RingRemove(sink, written);
    return true;
}

void DrainWaiting(ReportSink& sink)
{
    while (Waiting(sink) && !sink.gone && DrainStep(sink, 0)) {
    }
}

long long NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Lines that still wait, a cut one counted whole.
unsigned long WaitingLines(const ReportSink& sink)
{
    unsigned long lines = sink.dropped + (sink.partialLength > sink.partialStart ? 1 : 0);
    for (std::size_t i = 0; i < sink.used; ++i)
        lines += RingAt(sink, i) == '\n' ? 1 : 0;
    return lines;
}

// The reader took nothing for the whole exit budget: what waits is lost. One try, without
// waiting, to say so where the reader may still look.
void GiveUp(ReportSink& sink, int idleMs)
{
    char notice[128];
    const int length = std::snprintf(notice, sizeof notice,
                                     "%sLost %lu lines of the report: its reader took nothing for %d ms.\n",
                                     sink.partialLength > sink.partialStart ? "\n" : "", WaitingLines(sink), idleMs);
    DropEverything(sink);
    sink.lost = true;
    WriteNow(sink, notice, static_cast<std::size_t>(length), 0);
}

}  // namespace

void StartSink(ReportSink& sink, int fd, SinkDescription description)
{
    sink.given = fd;
    sink.stalled = sink.gone = sink.lost = false;
    sink.partialLength = sink.partialStart = 0;
    sink.dropped = 0;
    sink.head = sink.used = 0;
    LearnSink(sink, description);
}

// The program's one sink lives as long as the program; the tests open and close theirs.
// cppcheck-suppress unusedFunction
void StopSink(ReportSink& sink)
{
    if (sink.kind != SinkKind::Unknown && sink.fd != sink.given)
        close(sink.fd);
    DropEverything(sink);
    sink.kind = SinkKind::Unknown;
}

void SinkLine(ReportSink& sink, const char* line, std::size_t length)
{
    if (sink.gone)
        return;
    if (!Waiting(sink) && WriteLine(sink, line, length, 0))
        return;
    if (sink.gone)
        return;
    RingAppend(sink, line, length);
    DrainWaiting(sink);
}

void DrainSink(ReportSink& sink)
{
    sink.stalled = false;
    DrainWaiting(sink);
}

void FinishSink(ReportSink& sink, int idleMs)
{
    int idle = 0;
    while (Waiting(sink) && !sink.gone) {
        const int slice = idleMs - idle < EXIT_WAIT_SLICE_MS ? idleMs - idle : EXIT_WAIT_SLICE_MS;
        const long long before = NowMs();
        sink.stalled = false;
        if (DrainStep(sink, slice)) {
            idle = 0;
            continue;
        }
        long long spent = NowMs() - before;
        // Ready but refusing (a terminal short of room): don't spin.
        if (spent < 1) {
            const timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
            spent = 1;
        }
        idle += static_cast<int>(spent < slice ? spent : slice);
        if (idle >= idleMs) {
            GiveUp(sink, idleMs);
            return;
        }
    }
}

// cppcheck-suppress unusedFunction
bool SinkWaiting(const ReportSink& sink)
{
    return Waiting(sink);
}
