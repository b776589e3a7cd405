#pragma once

#include <cstddef>

// The report on standard error, written without ever blocking the frame loop.
// A line that can't be written at once waits, in order, in a fixed buffer and
// goes out as the reader takes it. Past the buffer the oldest waiting lines are
// dropped, and one line saying how many takes their place. A reader that went
// away (EPIPE) or an error other than "not now" drops the report from then on; the
// latter counts as lines lost (ReportLost).

// Memory for waiting lines.
constexpr std::size_t REPORT_BUFFER_BYTES = std::size_t(1) << 20;

// A line longer than this is cut (it still ends in '\n'); a pipe takes this
// much in one write.
constexpr std::size_t REPORT_LINE_MAX = 4096;

// How long a reader may take nothing at exit before what still waits is given up. A reader that
// keeps taking lines gets all of them.
constexpr int REPORT_EXIT_DRAIN_MS = 1000;

// Ignores SIGPIPE, so a vanished reader shows as EPIPE, and SIGXFSZ, so a file-size limit
// shows as a failed write; learns what standard error is (a pipe or terminal is written through
// a non-blocking description of the program's own, or where none can be opened, the shared one
// under a 2 ms SIGALRM timer of this thread's), and has the waiting lines written at exit (see
// FinishReport).
void StartReport();

// Formats one report line (the format ends in '\n') and writes or queues it.
void ReportLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes what the reader takes now of the waiting lines; never blocks.
void DrainReport();

// Writes every waiting line as the reader takes them; gives up, and says so if it still can, when
// the reader takes nothing for `idleMs`.
void FinishReport(int idleMs);

// True when report lines were lost: a write failed (a full disk, say; not a reader that went
// away), a message socket refused a line, or FinishReport gave up.
bool ReportLost();

// Copies `text` into `out` (of `size` bytes, at least 1) so that it can't drive
// a terminal: printable ASCII and well-formed UTF-8 (C1 controls excepted) pass,
// a backslash becomes "\\", every other byte "\xHH". Stops before an escape that
// would not fit; always terminates `out`.
void EscapeReportText(const char* text, char* out, std::size_t size);
