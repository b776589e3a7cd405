#include "report.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int REPORT_FD = 2;

ReportSink sink = {};

// Lines may come before StartReport (tests drive the modules without it).
ReportSink& Sink()
{
    if (sink.kind == SinkKind::Unknown)
        StartSink(sink, REPORT_FD);
    return sink;
}

void FinishAtExit()
{
    FinishReport();
}

}  // namespace

void StartReport()
{
    signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG, as on a full disk, instead of ending the run.
    signal(SIGXFSZ, SIG_IGN);
    Sink();
    std::atexit(FinishAtExit);
}

// The report's lines are fixed printf formats.
void ReportLine(const char* format, ...)  // NOLINT(cert-dcl50-cpp)
{
    ReportSink& to = Sink();
    if (to.gone)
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
    SinkLine(to, line, length);
}

void DrainReport()
{
    DrainSink(Sink());
}

void FinishReport()
{
    FinishSink(Sink(), REPORT_EXIT_DRAIN_MS);
}

bool ReportLost()
{
    return sink.lost;
}
