#pragma once

#include <string>
#include <vector>

// One line of the timing preload's log: "<kind> <ns> <a> <b>".
struct TraceLine {
    std::string kind;
    long long ns = 0;
    long a = 0;
    long b = 0;
};

// Every well-formed line, sorted by time (two threads append to the log).
std::vector<TraceLine> ParseTrace(const std::string& text);

// Lines of one kind with lo <= ns < hi.
long CountBetween(const std::vector<TraceLine>& trace, const std::string& kind, long long lo, long long hi);

// Time of the first line of a kind at or after ns; -1 when there is none.
long long FirstAtOrAfter(const std::vector<TraceLine>& trace, const std::string& kind, long long ns);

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

LatencyReport MatchChanges(const std::vector<TraceLine>& trace);

// Nearest-rank percentile, q in (0, 100]; 0 for no values.
double Percentile(std::vector<double> values, double q);
