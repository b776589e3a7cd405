#include "run_stats.h"

#include <gtest/gtest.h>

namespace {

// In these traces the watched box's hash is 7 when bare, 9 with the bullseye; polls 10 and 11 are
// SDL 1.2's button down and up.

// The kit's trace with the timing preload's lines, which come out of order: a call's line is
// written when it returns, and the changes come from another thread.
TEST(RunStats, ReadSortsByTimeAndSkipsBrokenLines)
{
    const auto trace = ReadRunTrace("update 300 20 7 1 0,0,1,1\nframe 1 100\ngarbage\nxput 200 24 24\n"
                                    "xput x 1 1\nchange 150 1\nxsync 310\n");
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0].kind, TraceKind::Frame);
    EXPECT_EQ(trace[1].kind, TraceKind::Change);
    EXPECT_EQ(trace[1].value, 1);
    EXPECT_EQ(trace[2].kind, TraceKind::XPut);
    EXPECT_EQ(trace[3].kind, TraceKind::Update);
    EXPECT_EQ(trace[3].ns, 300);
    EXPECT_EQ(trace[3].tookNs, 20);
    EXPECT_EQ(trace[3].box, 7u);
    EXPECT_EQ(trace[4].kind, TraceKind::XSync);
}

TEST(RunStats, PressShownInTheFrameAfterItsPoll)
{
    const auto trace = ReadRunTrace(
        "update 0 1 7 0\n"
        "change 1000000 1\n"
        "update 2000000 1 7 0\n"   // drawn before the loop polled the change
        "poll 3000000 10 0\n"
        "update 4000000 1 9 0\n"
        "xput 4500000 293 196\n"
        "xsync 5000000\n"
        "xsync 6000000\n");
    const LatencyReport report = MatchChanges(trace);
    ASSERT_EQ(report.changes.size(), 1u);
    EXPECT_EQ(report.unmatched, 0);
    EXPECT_DOUBLE_EQ(report.changes[0].toPollMs, 2.0);
    EXPECT_DOUBLE_EQ(report.changes[0].toUpdateMs, 3.0);
    EXPECT_DOUBLE_EQ(report.changes[0].toServerMs, 4.0);
    EXPECT_TRUE(report.changes[0].nextFrame);
}

TEST(RunStats, ChangeShownOnlyAFrameLateIsFlagged)
{
    const auto trace = ReadRunTrace(
        "update 0 1 7 0\n"
        "change 1000000 1\n"
        "poll 2000000 10 0\n"
        "update 3000000 1 7 0\n"
        "update 4000000 1 9 0\n");
    const LatencyReport report = MatchChanges(trace);
    ASSERT_EQ(report.changes.size(), 1u);
    EXPECT_FALSE(report.changes[0].nextFrame);
    EXPECT_DOUBLE_EQ(report.changes[0].toUpdateMs, 3.0);
    EXPECT_LT(report.changes[0].toServerMs, 0) << "no upload followed";
}

TEST(RunStats, ReleaseIsShownWhenTheBoxIsBareAgain)
{
    const auto trace = ReadRunTrace(
        "update 0 1 7 0\n"
        "change 1000000 1\n"
        "poll 1500000 10 0\n"
        "update 2000000 1 9 0\n"
        "change 10000000 0\n"
        "update 10500000 1 9 0\n"
        "poll 11000000 11 0\n"
        "update 12000000 1 7 0\n"
        "xput 12100000 24 24\n");
    const LatencyReport report = MatchChanges(trace);
    ASSERT_EQ(report.changes.size(), 2u);
    EXPECT_DOUBLE_EQ(report.changes[1].toUpdateMs, 2.0);
    EXPECT_TRUE(report.changes[1].nextFrame);
    // Without any round trip in the log the upload itself is the arrival.
    EXPECT_NEAR(report.changes[1].toServerMs, 2.1, 1e-9);
}

TEST(RunStats, ChangeNeverPolledOrNeverShownIsUnmatched)
{
    const auto neverShown = ReadRunTrace("update 0 1 7 0\nchange 10 1\npoll 20 10 0\nupdate 30 1 7 0\n");
    EXPECT_EQ(MatchChanges(neverShown).unmatched, 1);
    EXPECT_TRUE(MatchChanges(neverShown).changes.empty());
    const auto neverPolled = ReadRunTrace("update 0 1 7 0\nchange 10 1\nupdate 30 1 9 0\n");
    EXPECT_EQ(MatchChanges(neverPolled).unmatched, 1);
    // Only button 0's own event, and one going the change's way, is its poll.
    const auto otherEvents = ReadRunTrace("update 0 1 7 0\nchange 10 1\npoll 15 10 3\npoll 18 11 0\n"
                                          "update 30 1 9 0\n");
    EXPECT_EQ(MatchChanges(otherEvents).unmatched, 1);
}

TEST(RunStats, TimingProblemFindsCallsThatDontFitTheirFrame)
{
    const struct {
        const char* trace;
        const char* found;   // a word of the problem; "" for none
    } cases[] = {
        {"flip 5 40\nupdate 50 20 7 0\nframe 1 100\nupdate 150 49 7 0\nframe 2 200\n", ""},
        {"update 50 0 7 0\nframe 1 100\n", "took 0 ns"},
        {"flip 50 51\nframe 1 100\n", "past the frame pause at 100"},
        {"update 50 20 7 0\nframe 1 100\nupdate 150 51 7 0\nframe 2 200\n", "update at 150"},
        // The last update may be cut off by the end of the run, with no pause after it.
        {"frame 1 100\nupdate 150 5000 7 0\n", ""},
    };
    for (const auto& c : cases) {
        const std::string problem = TimingProblem(ReadRunTrace(c.trace));
        if (*c.found == '\0')
            EXPECT_EQ(problem, "") << c.trace;
        else
            EXPECT_NE(problem.find(c.found), std::string::npos) << c.trace << " gave: " << problem;
    }
}

TEST(RunStats, PercentileIsNearestRank)
{
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i);
    struct Case {
        std::vector<double> values;
        double q;
        double expected;
    };
    const Case cases[] = {
        {hundred, 50, 50}, {hundred, 99, 99}, {hundred, 100, 100}, {{4, 1, 3, 2}, 50, 2},
        {{4, 1, 3, 2}, 99, 4}, {{5}, 99, 5}, {{}, 99, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Percentile(c.values, c.q), c.expected) << "q " << c.q << " of " << c.values.size();
}

TEST(RunStats, CountAndFirstUseTheHalfOpenWindow)
{
    const auto trace = ReadRunTrace("frame 1 10\nframe 2 20\nupdate 25 1 7 0\nframe 3 30\n");
    EXPECT_EQ(CountBetween(trace, TraceKind::Frame, 10, 30), 2);
    EXPECT_EQ(FirstAtOrAfter(trace, TraceKind::Frame, 21), 30);
    EXPECT_EQ(FirstAtOrAfter(trace, TraceKind::Update, 26), -1);
}

}  // namespace
