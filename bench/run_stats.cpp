/*
 * Turns trace text into time-ordered records and works out from them the counts, the consistency
 * check and the latencies of a run. ReadRunTrace has to come first, because the binary search and
 * the forward scans used by the other functions take the order of the vector as the order of time.
 * Searches hand on indexes into that vector, with its size meaning nothing was found, so one
 * search can start where another stopped. No state is kept between calls.
 */
#include "run_stats.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double NS_PER_MS = 1e6;
// SDL 1.2's event types, as the trace's poll lines give them.
constexpr int JOY_BUTTON_DOWN = 10;
constexpr int JOY_BUTTON_UP = 11;
// The button the timing preload changes.
constexpr int CHANGED_BUTTON = 0;

// Index of the first line at or after `from` satisfying `match`; trace.size() when none.
template <typename Match>
size_t FindFrom(const std::vector<TraceRecord>& trace, size_t from, Match match)
{
    for (size_t i = from; i < trace.size(); ++i) {
        if (match(trace[i]))
            return i;
    }
    return trace.size();
}

// Binary search, so the trace must already be sorted by ns; gives trace.size() when every record
// is earlier.
size_t FirstIndexAtOrAfter(const std::vector<TraceRecord>& trace, long long ns)
{
    return static_cast<size_t>(
        std::lower_bound(trace.begin(), trace.end(), ns, [](const TraceRecord& r, long long t) { return r.ns < t; }) -
        trace.begin());
}

}  // namespace

std::vector<TraceRecord> ReadRunTrace(const std::string& text)
{
    std::vector<TraceRecord> trace = ParseTrace(text);
    // Stable, so records with the same time keep the order in which ParseTrace returned them.
    std::stable_sort(trace.begin(), trace.end(), [](const TraceRecord& x, const TraceRecord& y) { return x.ns < y.ns; });
    return trace;
}

long CountBetween(const std::vector<TraceRecord>& trace, TraceKind kind, long long lo, long long hi)
{
    return static_cast<long>(std::count_if(trace.begin(), trace.end(), [&](const TraceRecord& r) {
        // Half-open: with lo 100 and hi 200, a record at 100 counts and one at 200 does not, so
        // adjoining windows never share a record.
        return r.kind == kind && r.ns >= lo && r.ns < hi;
    }));
}

long long FirstAtOrAfter(const std::vector<TraceRecord>& trace, TraceKind kind, long long ns)
{
    const size_t i = FindFrom(trace, FirstIndexAtOrAfter(trace, ns), [&](const TraceRecord& r) { return r.kind == kind; });
    return i < trace.size() ? trace[i].ns : -1;
}

// Reports only the first problem found. A call at 100 that took 50 passes with the next pause at
// 150 but not at 140; a call with no later pause has only its duration checked.
std::string TimingProblem(const std::vector<TraceRecord>& trace)
{
    for (size_t i = 0; i < trace.size(); ++i) {
        const TraceRecord& call = trace[i];
        if (call.kind != TraceKind::Update && call.kind != TraceKind::Flip)
            continue;
        const std::string what = call.word + " at " + std::to_string(call.ns);
        if (call.tookNs <= 0)
            return what + " took " + std::to_string(call.tookNs) + " ns";
        const size_t pause = FindFrom(trace, i + 1, [](const TraceRecord& r) { return r.kind == TraceKind::Frame; });
        if (pause < trace.size() && call.ns + call.tookNs > trace[pause].ns)
            return what + " took " + std::to_string(call.tookNs) + " ns, past the frame pause at " +
                   std::to_string(trace[pause].ns);
    }
    return "";
}

LatencyReport MatchChanges(const std::vector<TraceRecord>& trace)
{
    LatencyReport report;
    const auto isUpdate = [](const TraceRecord& r) { return r.kind == TraceKind::Update; };
    const size_t firstUpdate = FindFrom(trace, 0, isUpdate);
    if (firstUpdate == trace.size())
        return report;
    // The watched box as the first frame showed it: button released.
    const unsigned long long bare = trace[firstUpdate].box;
    // Decided once for the whole trace: if it holds any XSync, a change with none after its upload
    // keeps toServerMs at -1.
    const bool roundTrips =
        std::any_of(trace.begin(), trace.end(), [](const TraceRecord& r) { return r.kind == TraceKind::XSync; });

    for (size_t c = 0; c < trace.size(); ++c) {
        if (trace[c].kind != TraceKind::Change)
            continue;
        const TraceRecord& change = trace[c];
        const bool pressed = change.value != 0;
        const size_t poll = FindFrom(trace, c, [&](const TraceRecord& r) {
            return r.kind == TraceKind::Poll && r.button == CHANGED_BUTTON &&
                   r.value == (pressed ? JOY_BUTTON_DOWN : JOY_BUTTON_UP);
        });
        // Searched from the change, not from the poll, so this time does not depend on when the
        // poll was logged. A press needs a box unlike the bare one, a release an equal one.
        const size_t shown = FindFrom(trace, c, [&](const TraceRecord& r) {
            return isUpdate(r) && (pressed ? r.box != bare : r.box == bare);
        });
        if (poll == trace.size() || shown == trace.size()) {
            ++report.unmatched;
            continue;
        }
        ChangeTimes times;
        times.toPollMs = (trace[poll].ns - change.ns) / NS_PER_MS;
        times.toUpdateMs = (trace[shown].ns - change.ns) / NS_PER_MS;
        // With the poll at index 5 and updates at 7 and 9, this is true if 7 showed the change and
        // false if 9 did.
        times.nextFrame = FindFrom(trace, poll, isUpdate) == shown;
        const size_t upload = FindFrom(trace, shown, [](const TraceRecord& r) { return r.kind == TraceKind::XPut; });
        size_t server = upload;
        if (roundTrips && upload < trace.size())
            server = FindFrom(trace, upload, [](const TraceRecord& r) { return r.kind == TraceKind::XSync; });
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
    // For four values, q 50 gives rank 2 and index 1; q 99 gives 3.96, rounded up to rank 4 and
    // index 3. The clamps below keep an out-of-range q inside the vector.
    const double rank = std::ceil(q / 100.0 * static_cast<double>(values.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}
