#include "run_stats.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr double NS_PER_MS = 1e6;

// Index of the first line at or after `from` satisfying `match`; trace.size() when none.
template <typename Match>
size_t FindFrom(const std::vector<TraceLine>& trace, size_t from, Match match)
{
    for (size_t i = from; i < trace.size(); ++i) {
        if (match(trace[i]))
            return i;
    }
    return trace.size();
}

size_t FirstIndexAtOrAfter(const std::vector<TraceLine>& trace, long long ns)
{
    return static_cast<size_t>(
        std::lower_bound(trace.begin(), trace.end(), ns, [](const TraceLine& l, long long t) { return l.ns < t; }) -
        trace.begin());
}

}  // namespace

std::vector<TraceLine> ParseTrace(const std::string& text)
{
    std::vector<TraceLine> trace;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TraceLine entry;
        if (fields >> entry.kind >> entry.ns >> entry.a >> entry.b)
            trace.push_back(entry);
    }
    std::stable_sort(trace.begin(), trace.end(), [](const TraceLine& x, const TraceLine& y) { return x.ns < y.ns; });
    return trace;
}

long CountBetween(const std::vector<TraceLine>& trace, const std::string& kind, long long lo, long long hi)
{
    return static_cast<long>(std::count_if(trace.begin(), trace.end(), [&](const TraceLine& l) {
        return l.kind == kind && l.ns >= lo && l.ns < hi;
    }));
}

long long FirstAtOrAfter(const std::vector<TraceLine>& trace, const std::string& kind, long long ns)
{
    const size_t i = FindFrom(trace, FirstIndexAtOrAfter(trace, ns), [&](const TraceLine& l) { return l.kind == kind; });
    return i < trace.size() ? trace[i].ns : -1;
}

LatencyReport MatchChanges(const std::vector<TraceLine>& trace)
{
    LatencyReport report;
    const size_t firstUpdate = FindFrom(trace, 0, [](const TraceLine& l) { return l.kind == "update"; });
    if (firstUpdate == trace.size())
        return report;
    // The watched box as the first frame showed it: button released.
    const long bare = trace[firstUpdate].a;
    const bool roundTrips = std::any_of(trace.begin(), trace.end(), [](const TraceLine& l) { return l.kind == "xsync"; });

    for (size_t c = 0; c < trace.size(); ++c) {
        if (trace[c].kind != "change")
            continue;
        const TraceLine& change = trace[c];
        const long state = change.a;
        const size_t poll = FindFrom(trace, c, [&](const TraceLine& l) { return l.kind == "poll" && l.a == state; });
        const size_t shown = FindFrom(trace, c, [&](const TraceLine& l) {
            return l.kind == "update" && (state ? l.a != bare : l.a == bare);
        });
        if (poll == trace.size() || shown == trace.size()) {
            ++report.unmatched;
            continue;
        }
        ChangeTimes times;
        times.toPollMs = (trace[poll].ns - change.ns) / NS_PER_MS;
        times.toUpdateMs = (trace[shown].ns - change.ns) / NS_PER_MS;
        times.nextFrame = FindFrom(trace, poll, [](const TraceLine& l) { return l.kind == "update"; }) == shown;
        const size_t upload = FindFrom(trace, shown, [](const TraceLine& l) { return l.kind == "xput"; });
        size_t server = upload;
        if (roundTrips && upload < trace.size())
            server = FindFrom(trace, upload, [](const TraceLine& l) { return l.kind == "xsync"; });
        if (server < trace.size())
            times.toServerMs = (trace[server].ns - change.ns) / NS_PER_MS;
        report.changes.push_back(times);
    }
    return report;
}

double Percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(q / 100.0 * static_cast<double>(values.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}
