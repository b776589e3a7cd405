#include "run_stats.h"

#include <gtest/gtest.h>

namespace {

// In these traces the watched box's signature is 7 when bare, 9 with the bullseye.

TEST(RunStats, ParseSortsByTimeAndSkipsBrokenLines)
{
    const auto trace = ParseTrace("update 300 7 0\nframe 100 0 0\ngarbage\nxput 200 24\nchange 150 1 0\n");
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].kind, "frame");
    EXPECT_EQ(trace[1].kind, "change");
    EXPECT_EQ(trace[1].a, 1);
    EXPECT_EQ(trace[2].ns, 300);
}

TEST(RunStats, PressShownInTheFrameAfterItsPoll)
{
    const auto trace = ParseTrace(
        "update 0 7 0\n"
        "change 1000000 1 0\n"
        "update 2000000 7 0\n"   // drawn before the loop polled the change
        "poll 3000000 1 0\n"
        "update 4000000 9 0\n"
        "xput 4500000 293 196\n"
        "xsync 5000000 0 0\n"
        "xsync 6000000 0 0\n");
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
    const auto trace = ParseTrace(
        "update 0 7 0\n"
        "change 1000000 1 0\n"
        "poll 2000000 1 0\n"
        "update 3000000 7 0\n"
        "update 4000000 9 0\n");
    const LatencyReport report = MatchChanges(trace);
    ASSERT_EQ(report.changes.size(), 1u);
    EXPECT_FALSE(report.changes[0].nextFrame);
    EXPECT_DOUBLE_EQ(report.changes[0].toUpdateMs, 3.0);
    EXPECT_LT(report.changes[0].toServerMs, 0) << "no upload followed";
}

TEST(RunStats, ReleaseIsShownWhenTheBoxIsBareAgain)
{
    const auto trace = ParseTrace(
        "update 0 7 0\n"
        "change 1000000 1 0\n"
        "poll 1500000 1 0\n"
        "update 2000000 9 0\n"
        "change 10000000 0 0\n"
        "update 10500000 9 0\n"
        "poll 11000000 0 0\n"
        "update 12000000 7 0\n"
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
    const auto neverShown = ParseTrace("update 0 7 0\nchange 10 1 0\npoll 20 1 0\nupdate 30 7 0\n");
    EXPECT_EQ(MatchChanges(neverShown).unmatched, 1);
    EXPECT_TRUE(MatchChanges(neverShown).changes.empty());
    const auto neverPolled = ParseTrace("update 0 7 0\nchange 10 1 0\nupdate 30 9 0\n");
    EXPECT_EQ(MatchChanges(neverPolled).unmatched, 1);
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
    const auto trace = ParseTrace("frame 10 0 0\nframe 20 0 0\nupdate 25 7 0\nframe 30 0 0\n");
    EXPECT_EQ(CountBetween(trace, "frame", 10, 30), 2);
    EXPECT_EQ(FirstAtOrAfter(trace, "frame", 21), 30);
    EXPECT_EQ(FirstAtOrAfter(trace, "update", 26), -1);
}

}  // namespace
