#include <gtest/gtest.h>

#include "run_stats.h"
#include "slow_calls.h"
#include "scenario_run.h"
#include "testkit.h"

namespace {

constexpr int CHANGES = 6;

// The whole chain the latency figures rest on, headless: the timing preload's changes, the kit's
// trace of the monitor's calls with their durations and button 0's box, read back by the
// benchmark's reader. Every update and flip is made SLOW_CALL_NS slower, so a duration the trace
// gets wrong shows.
TEST(TraceTiming, ChangesAndCallDurationsReachTheBenchmark)
{
    Scenario scenario;
    scenario.padScript = {"pad 2 6 0 0 Bench Pad"};   // no quit: the timing preload ends the run
    scenario.setEnv = {"LD_PRELOAD=" + PreloadList() + ":" + SLOW_CALLS_LIBRARY + ":" + BENCH_PRELOAD_LIBRARY,
                       "BENCH_CHANGES=" + std::to_string(CHANGES), "BENCH_GAP_MS=20,40"};
    scenario.checkEnd = false;
    const RunResult result = RunScenario(scenario, ScenarioDriver::Dummy).result;
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_EQ(result.exitStatus, 0) << result.err;

    const std::vector<TraceRecord> trace = ReadRunTrace(result.trace);
    EXPECT_EQ(TimingProblem(trace), "");
    long calls = 0;
    for (const TraceRecord& record : trace) {
        if (record.kind != TraceKind::Update && record.kind != TraceKind::Flip)
            continue;
        ++calls;
        EXPECT_GE(record.tookNs, SLOW_CALL_NS) << record.word << " at " << record.ns;
        EXPECT_EQ(record.kind == TraceKind::Update && record.box == 0, false) << "update at " << record.ns
                                                                              << " hashed no box";
    }
    EXPECT_GE(calls, 20);

    const LatencyReport report = MatchChanges(trace);
    EXPECT_EQ(report.unmatched, 0);
    ASSERT_EQ(report.changes.size(), static_cast<size_t>(CHANGES));
    int nextFrames = 0;
    for (const ChangeTimes& change : report.changes) {
        EXPECT_GE(change.toPollMs, 0);
        EXPECT_GE(change.toUpdateMs, change.toPollMs);
        nextFrames += change.nextFrame ? 1 : 0;
        EXPECT_LT(change.toServerMs, 0) << "an X upload under the dummy driver";
    }
    // Shown by the next frame is what the benchmark measures; a loaded machine (or a sanitized
    // build) may let one slip; the matching must still find most of them there.
    EXPECT_GE(nextFrames, CHANGES / 2) << nextFrames << " of " << CHANGES << " changes shown by the next frame";
}

}  // namespace
