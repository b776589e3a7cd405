#include "report.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int REPORT_FD = 2;

// What one write may carry after poll said "ready", where the report has to write to the shared
// descriptor itself: a pipe promises PIPE_BUF bytes, a terminal only some room, which a
// pseudo-terminal counts in 256-byte buffers. A socket is written with MSG_DONTWAIT instead.
constexpr std::size_t TERMINAL_CHUNK = 256;
constexpr std::size_t ANY_SIZE = SIZE_MAX;

// How long one write may block on the shared description of a terminal, where poll promised more
// room than the terminal has; a timer signal then ends the write, and what it did not take waits.
constexpr long BOUNDED_WRITE_NS = 2000000;
constexpr int BOUND_SIGNAL = SIGALRM;

// The exit drain waits in slices, and counts a slice as idle for no longer than the slice itself,
// so a stop (SIGSTOP, a suspended laptop) during the drain does not use up the budget.
constexpr int EXIT_WAIT_SLICE_MS = 50;

// Plain: a file, never keeps a writer waiting. Stream: a pipe or terminal. Socket: a stream
// socket. Message: a datagram or seqpacket socket, which takes whole messages or none.
enum class Sink { Unknown, Plain, Stream, Socket, Message };

struct ReportState {
    Sink sink;
    int fd;  // where the report goes: REPORT_FD or a private description of it
    std::size_t chunk;
    std::size_t messageMost;        // a Message sink's largest message that it took or may take
    bool bounded;                   // writes to the shared description of a stream, each under the timer
    bool stalled;                   // a bounded write ran out of time: none more until the next drain
    bool gone;                      // the reader left, or the stream failed: drop everything
    bool lost;                      // lines were lost to a write error or to the exit budget
    char partial[REPORT_LINE_MAX];  // the rest of a line the reader took only part of
    std::size_t partialLength;
    std::size_t partialStart;
    unsigned long dropped;  // lines dropped since the last notice
    std::size_t head;       // first waiting byte in the ring, always at a line start
    std::size_t used;
};

ReportState state = {};
timer_t boundTimer;
volatile sig_atomic_t boundExpired = 0;

void OnBoundExpired(int /*signal*/)
{
    boundExpired = 1;
}

// A timer that signals this thread alone, so the write it ends is the report's own; without
// SA_RESTART the write comes back, with what it took or EINTR.
bool StartBoundTimer()
{
    struct sigaction action = {};
    action.sa_handler = OnBoundExpired;
    sigemptyset(&action.sa_mask);
    if (sigaction(BOUND_SIGNAL, &action, nullptr) != 0)
        return false;
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = BOUND_SIGNAL;
    event._sigev_un._tid = gettid();  // sigev_notify_thread_id, unnamed in older glibc
    return timer_create(CLOCK_MONOTONIC, &event, &boundTimer) == 0;
}

ssize_t BoundedWrite(const char* bytes, std::size_t length)
{
    boundExpired = 0;
    itimerspec arm = {{0, 0}, {0, BOUNDED_WRITE_NS}};
    timer_settime(boundTimer, 0, &arm, nullptr);
    const ssize_t written = write(state.fd, bytes, length);
    const int error = errno;
    const itimerspec disarm = {};
    timer_settime(boundTimer, 0, &disarm, nullptr);
    if (boundExpired != 0)
        state.stalled = true;
    errno = error;
    return written;
}
char ring[REPORT_BUFFER_BYTES];
char message[REPORT_LINE_MAX];  // a Message sink's lines, gathered for one send

// A pipe or terminal opened anew through /proc is an open file description of the program's
// own: it can be non-blocking without touching the one it shares with the shell. A blocking
// write is no answer there: a terminal that translates '\n' into "\r\n" needs more room than
// poll promised, and its write waits for a reader that may never come.
int OpenPrivateDescription()
{
    const int fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat mine;
    struct stat shared;
    if (fstat(fd, &mine) == 0 && fstat(REPORT_FD, &shared) == 0 && mine.st_dev == shared.st_dev &&
        mine.st_ino == shared.st_ino && mine.st_rdev == shared.st_rdev)
        return fd;
    close(fd);
    return -1;
}

void LearnSink()
{
    struct stat info;
    const mode_t type = fstat(REPORT_FD, &info) == 0 ? info.st_mode & S_IFMT : 0;
    state.fd = REPORT_FD;
    state.chunk = ANY_SIZE;
    state.messageMost = REPORT_LINE_MAX;
    state.bounded = false;
    if (S_ISSOCK(type)) {
        int kind = 0;
        socklen_t size = sizeof kind;
        const bool stream = getsockopt(REPORT_FD, SOL_SOCKET, SO_TYPE, &kind, &size) == 0 && kind == SOCK_STREAM;
        state.sink = stream ? Sink::Socket : Sink::Message;
    } else if (S_ISFIFO(type) || (S_ISCHR(type) && isatty(REPORT_FD) != 0)) {
        state.sink = Sink::Stream;
        state.fd = OpenPrivateDescription();
        if (state.fd < 0) {
            // No /proc, or a terminal this user may not open: the shared description, which
            // stays blocking for the others that hold it.
            state.fd = REPORT_FD;
            state.chunk = S_ISFIFO(type) ? PIPE_BUF : TERMINAL_CHUNK;
            state.bounded = StartBoundTimer();
        }
    } else if (S_ISCHR(type)) {
        // Some other device: written in what poll promises, as a terminal would be.
        state.sink = Sink::Stream;
        state.chunk = TERMINAL_CHUNK;
        state.bounded = StartBoundTimer();
    } else {
        // Regular files and block devices never keep a writer waiting for a reader.
        state.sink = Sink::Plain;
    }
}

void DropEverything()
{
    state.gone = true;
    state.partialLength = state.partialStart = 0;
    state.dropped = 0;
    state.head = state.used = 0;
}

// A reader that went away is the user's choice (`| head -1`); any other failure loses lines.
void WriteFailed(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        return;
    if (error != EPIPE && error != ECONNREFUSED && error != ECONNRESET)
        state.lost = true;
    DropEverything();
}

// 1: ready to write (or failed, which the write will tell), 0: not now.
int WaitWritable(int timeoutMs)
{
    pollfd watch = {state.fd, POLLOUT, 0};
    const int ready = poll(&watch, 1, timeoutMs);
    return ready > 0 ? 1 : 0;
}

ssize_t SendNow(const char* bytes, std::size_t length, int timeoutMs)
{
    ssize_t written = send(state.fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && timeoutMs > 0 && WaitWritable(timeoutMs) != 0)
        written = send(state.fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    return written;
}

// Writes up to `length` bytes if the reader takes them now. Returns how many
// went out; 0 on "not now"; marks the report gone on any other failure.
std::size_t WriteNow(const char* bytes, std::size_t length, int timeoutMs)
{
    if (state.sink == Sink::Unknown)
        LearnSink();
    if (length > state.chunk)
        length = state.chunk;
    ssize_t written;
    if (state.sink == Sink::Socket || state.sink == Sink::Message) {
        written = SendNow(bytes, length, timeoutMs);
    } else {
        if (state.bounded && state.stalled)
            return 0;
        if (state.sink != Sink::Plain && WaitWritable(timeoutMs) == 0)
            return 0;
        written = state.bounded ? BoundedWrite(bytes, length) : write(state.fd, bytes, length);
    }
    if (written >= 0)
        return static_cast<std::size_t>(written);
    if (state.sink == Sink::Message && errno == EMSGSIZE) {
        state.lost = true;
        return length;
    }
    WriteFailed(errno);
    return 0;
}

std::size_t RingFree()
{
    return REPORT_BUFFER_BYTES - state.used;
}

char RingAt(std::size_t offset)
{
    return ring[(state.head + offset) % REPORT_BUFFER_BYTES];
}

void RingRemove(std::size_t count)
{
    state.head = (state.head + count) % REPORT_BUFFER_BYTES;
    state.used -= count;
}

// Length of the waiting line that starts `from` bytes in, '\n' included.
std::size_t RingLineLength(std::size_t from = 0)
{
    std::size_t end = from;
    while (end < state.used && RingAt(end) != '\n')
        ++end;
    return (end < state.used ? end + 1 : end) - from;
}

void RingAppend(const char* line, std::size_t length)
{
    while (RingFree() < length) {
        RingRemove(RingLineLength());
        ++state.dropped;
    }
    const std::size_t tail = (state.head + state.used) % REPORT_BUFFER_BYTES;
    const std::size_t first = length < REPORT_BUFFER_BYTES - tail ? length : REPORT_BUFFER_BYTES - tail;
    std::memcpy(ring + tail, line, first);
    std::memcpy(ring, line + first, length - first);
    state.used += length;
}

bool Waiting()
{
    return state.partialLength > state.partialStart || state.dropped != 0 || state.used != 0;
}

// Writes `line` whole or keeps what the reader did not take as the partial line.
// Returns false when none of it went out.
bool WriteLine(const char* line, std::size_t length, int timeoutMs)
{
    const std::size_t written = WriteNow(line, length, timeoutMs);
    if (written == 0 || written == length || state.gone)
        return written != 0;
    std::memcpy(state.partial, line + written, length - written);
    state.partialStart = 0;
    state.partialLength = length - written;
    return true;
}

// Sends the first waiting lines as one message, as many whole lines as the socket has taken
// in one before. A message it finds too long is tried again smaller; a line that is too long
// alone is lost.
bool SendWaitingLines(int timeoutMs)
{
    std::size_t length = RingLineLength();
    while (length < state.used) {
        const std::size_t next = RingLineLength(length);
        if (length + next > state.messageMost)
            break;
        length += next;
    }
    for (std::size_t i = 0; i < length; ++i)
        message[i] = RingAt(i);
    const ssize_t sent = SendNow(message, length, timeoutMs);
    if (sent >= 0 || errno == EMSGSIZE) {
        if (sent < 0 && length > RingLineLength()) {
            state.messageMost = length / 2;
            return true;
        }
        if (sent < 0)
            state.lost = true;
        RingRemove(length);
        return true;
    }
    WriteFailed(errno);
    return false;
}

// One step of writing out what waits. Returns false when the reader takes nothing now.
bool DrainStep(int timeoutMs)
{
    if (state.partialLength > state.partialStart) {
        const std::size_t written = WriteNow(state.partial + state.partialStart,
                                             state.partialLength - state.partialStart, timeoutMs);
        state.partialStart += written;
        return written != 0;
    }
    if (state.dropped != 0) {
        char notice[64];
        const int length = std::snprintf(notice, sizeof notice,
                                         "Dropped %lu lines of the report: its reader fell behind.\n", state.dropped);
        if (!WriteLine(notice, static_cast<std::size_t>(length), timeoutMs))
            return false;
        state.dropped = 0;
        return true;
    }
    if (state.sink == Sink::Message)
        return SendWaitingLines(timeoutMs);
    std::size_t contiguous = REPORT_BUFFER_BYTES - state.head;
    if (contiguous > state.used)
        contiguous = state.used;
    const std::size_t written = WriteNow(ring + state.head, contiguous, timeoutMs);
    if (written == 0)
        return false;
    // Bytes of a line cut by the write move out, so the ring still starts at a line.
    if (ring[state.head + written - 1] != '\n') {
        RingRemove(written);
        const std::size_t rest = RingLineLength();
        for (std::size_t i = 0; i < rest; ++i)
            state.partial[i] = RingAt(i);
        RingRemove(rest);
        state.partialStart = 0;
        state.partialLength = rest;
        return true;
    }
    RingRemove(written);
    return true;
}

void DrainWaiting()
{
    while (Waiting() && !state.gone && DrainStep(0)) {
    }
}

long long NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Lines that still wait, a cut one counted whole.
unsigned long WaitingLines()
{
    unsigned long lines = state.dropped + (state.partialLength > state.partialStart ? 1 : 0);
    for (std::size_t i = 0; i < state.used; ++i)
        lines += RingAt(i) == '\n' ? 1 : 0;
    return lines;
}

// The reader took nothing for the whole exit budget: what waits is lost. One try, without
// waiting, to say so where the reader may still look.
void GiveUp(int idleMs)
{
    char notice[128];
    const int length = std::snprintf(notice, sizeof notice,
                                     "%sLost %lu lines of the report: its reader took nothing for %d ms.\n",
                                     state.partialLength > state.partialStart ? "\n" : "", WaitingLines(), idleMs);
    DropEverything();
    state.lost = true;
    WriteNow(notice, static_cast<std::size_t>(length), 0);
}

void DrainAtExit()
{
    FinishReport(REPORT_EXIT_DRAIN_MS);
}

// Well-formed UTF-8 by its lead byte: the sequence's length, the lead bytes, and the range
// its second byte must lie in (the later ones lie in 0x80..0xbf). After 0xc2 it starts at 0xa0
// to leave out the C1 controls, U+0080 to U+009F, which a terminal may obey.
struct Utf8Lead {
    int length;
    unsigned char first, last;
    unsigned char secondLowest, secondHighest;
};

constexpr Utf8Lead UTF8_LEADS[] = {
    {2, 0xc2, 0xc2, 0xa0, 0xbf}, {2, 0xc3, 0xdf, 0x80, 0xbf}, {3, 0xe0, 0xe0, 0xa0, 0xbf},
    {3, 0xe1, 0xec, 0x80, 0xbf}, {3, 0xed, 0xed, 0x80, 0x9f}, {3, 0xee, 0xef, 0x80, 0xbf},
    {4, 0xf0, 0xf0, 0x90, 0xbf}, {4, 0xf1, 0xf3, 0x80, 0xbf}, {4, 0xf4, 0xf4, 0x80, 0x8f},
};

// Length of the well-formed UTF-8 sequence at `s`, or 0.
int Utf8Length(const unsigned char* s)
{
    for (const Utf8Lead& lead : UTF8_LEADS) {
        if (s[0] < lead.first || s[0] > lead.last)
            continue;
        if (s[1] < lead.secondLowest || s[1] > lead.secondHighest)
            return 0;
        for (int i = 2; i < lead.length; ++i) {
            if (s[i] < 0x80 || s[i] > 0xbf)
                return 0;
        }
        return lead.length;
    }
    return 0;
}

}  // namespace

void StartReport()
{
    signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG, as on a full disk, instead of ending the run.
    signal(SIGXFSZ, SIG_IGN);
    LearnSink();
    std::atexit(DrainAtExit);
}

// The report's lines are fixed printf formats.
void ReportLine(const char* format, ...)  // NOLINT(cert-dcl50-cpp)
{
    if (state.gone)
        return;
    char line[REPORT_LINE_MAX];
    va_list arguments;
    va_start(arguments, format);
    const int formatted = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (formatted <= 0)
        return;
    auto length = static_cast<std::size_t>(formatted);
    if (length >= sizeof line) {
        length = sizeof line - 1;
        line[length - 1] = '\n';
    }

    if (!Waiting() && WriteLine(line, length, 0))
        return;
    if (state.gone)
        return;
    RingAppend(line, length);
    DrainWaiting();
}

void DrainReport()
{
    state.stalled = false;
    DrainWaiting();
}

void FinishReport(int idleMs)
{
    int idle = 0;
    while (Waiting() && !state.gone) {
        const int slice = idleMs - idle < EXIT_WAIT_SLICE_MS ? idleMs - idle : EXIT_WAIT_SLICE_MS;
        const long long before = NowMs();
        state.stalled = false;
        if (DrainStep(slice)) {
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
            GiveUp(idleMs);
            return;
        }
    }
}

bool ReportLost()
{
    return state.lost;
}

void EscapeReportText(const char* text, char* out, std::size_t size)
{
    std::size_t used = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0) {
        char piece[8];
        std::size_t length;
        if (*s == '\\') {
            piece[0] = piece[1] = '\\';
            length = 2;
            s += 1;
        } else if (*s >= 0x20 && *s < 0x7f) {
            piece[0] = static_cast<char>(*s);
            length = 1;
            s += 1;
        } else if (const int sequence = Utf8Length(s)) {
            std::memcpy(piece, s, static_cast<std::size_t>(sequence));
            length = static_cast<std::size_t>(sequence);
            s += sequence;
        } else {
            std::snprintf(piece, sizeof piece, "\\x%02x", *s);
            length = 4;
            s += 1;
        }
        if (used + length >= size)
            break;
        std::memcpy(out + used, piece, length);
        used += length;
    }
    out[used] = '\0';
}
