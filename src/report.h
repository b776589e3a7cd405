#pragma once

#include "report_sink.h"

// The program's report, on standard error (see report_sink.h for how it is written).

// How long a reader may take nothing at exit before what still waits is given up. A reader that
// keeps taking lines gets all of them.
constexpr int REPORT_EXIT_DRAIN_MS = 1000;

// Ignores SIGPIPE, so a vanished reader shows as EPIPE, and SIGXFSZ, so a file-size limit
// shows as a failed write; learns what standard error is (a pipe or terminal is written through
// a non-blocking description of the program's own, or where none can be opened, the shared one
// under a 2 ms SIGALRM timer of this thread's), and has FinishReport run at exit.
void StartReport();

// Formats one report line (the format ends in '\n') and writes or queues it.
void ReportLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes what the reader takes now of the waiting lines; never blocks.
void DrainReport();

// The exit drain: writes every waiting line as the reader takes them; gives up, and says so if it
// still can, when the reader takes nothing for REPORT_EXIT_DRAIN_MS. Main runs it before settling
// its status; at exit it runs again, and finds nothing left unless lines came after.
void FinishReport();

// True when report lines were lost: a write failed (a full disk, say; not a reader that went
// away), a message socket refused a line, or FinishReport gave up.
bool ReportLost();
