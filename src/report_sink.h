#pragma once

#include <cstddef>

// A report written to one descriptor without ever blocking the frame loop. A line that can't be
// written at once waits, in order, in a fixed buffer and goes out as the reader takes it. Past the
// buffer the oldest waiting lines are dropped, and one line saying how many takes their place. A
// reader that went away (EPIPE) or an error other than "not now" drops the report from then on; the
// latter counts as lines lost.
//
// The owner ignores SIGPIPE and SIGXFSZ, so a vanished reader shows as EPIPE and a file-size limit
// as a failed write.

// Memory for waiting lines.
constexpr std::size_t REPORT_BUFFER_BYTES = std::size_t(1) << 20;

// A line longer than this is cut (it still ends in '\n'); a pipe takes this
// much in one write.
constexpr std::size_t REPORT_LINE_MAX = 4096;

// Plain: a file, never keeps a writer waiting. Stream: a pipe or terminal. Socket: a stream
// socket. Message: a datagram or seqpacket socket, which takes whole messages or none.
enum class SinkKind { Unknown, Plain, Stream, Socket, Message };

// Whether a pipe or terminal may be written through a non-blocking description of the sink's own,
// opened anew through /proc, or only through the one it was given.
enum class SinkDescription { MayReopen, Shared };

struct ReportSink {
    int given;  // the descriptor the sink writes to
    SinkKind kind;
    int fd;  // `given` or a private description of it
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
    char ring[REPORT_BUFFER_BYTES];
    char message[REPORT_LINE_MAX];  // a Message sink's lines, gathered for one send
};

// Learns what `fd` is and how to write it; `sink` starts empty.
void StartSink(ReportSink& sink, int fd, SinkDescription description = SinkDescription::MayReopen);

// Closes the sink's private description, if it opened one (not `given`); what still waits is dropped.
void StopSink(ReportSink& sink);

// Writes or queues one line of `length` bytes (at most REPORT_LINE_MAX, ending in '\n').
void SinkLine(ReportSink& sink, const char* line, std::size_t length);

// Writes what the reader takes now of the waiting lines; never blocks.
void DrainSink(ReportSink& sink);

// Writes every waiting line as the reader takes them; gives up, and says so if it still can, when
// the reader takes nothing for `idleMs`. A stop (SIGSTOP, a suspended laptop) does not use up the
// budget.
void FinishSink(ReportSink& sink, int idleMs);

// True when something still waits to be written.
bool SinkWaiting(const ReportSink& sink);
