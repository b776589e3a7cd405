#pragma once

#include <string>
#include <vector>

#include "testkit_trace.h"

// A run's trace (the kit's, with the timing preload's lines) in time order: two threads write it,
// and a call's line follows the lines of what it made.
std::vector<TraceRecord> ReadRunTrace(const std::string& text);

// Records of one kind with lo <= ns < hi.
long CountBetween(const std::vector<TraceRecord>& trace, TraceKind kind, long long lo, long long hi);

// Time of the first record of a kind at or after ns; -1 when there is none.
long long FirstAtOrAfter(const std::vector<TraceRecord>& trace, TraceKind kind, long long ns);

// Where the trace's call times don't fit together ("" when they do): an update or flip that took
// no time or a negative one, or that ended after the frame pause that follows it began.
std::string TimingProblem(const std::vector<TraceRecord>& trace);

// Per button change: how long until the loop polled it, until the first
// display update whose watched box shows the new state, and until that
// picture reached the X server (the round trip after the first upload that
// follows the update; the upload itself where no round trip follows).
struct ChangeTimes {
    double toPollMs = -1;
    double toUpdateMs = -1;
    double toServerMs = -1;
    bool nextFrame = false;  // shown by the first update after the poll
};

struct LatencyReport {
    std::vector<ChangeTimes> changes;
    long unmatched = 0;  // changes never polled or never shown
};

LatencyReport MatchChanges(const std::vector<TraceRecord>& trace);

// Nearest-rank percentile, q in (0, 100]; 0 for no values.
double Percentile(std::vector<double> values, double q);
