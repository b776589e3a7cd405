// The real program under load: a flood of button changes, and a long soak.
#include <unistd.h>

#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

#include "observed.h"
#include "program_helpers.h"
#include "runtime_quirks.h"
#include "scenario_run.h"
#include "testkit.h"

namespace {

// A run of the pad script `script` under the dummy driver, the pads played without delay.
Scenario LoadRun(const std::string& name, const std::string& script)
{
    Scenario scenario;
    scenario.name = name;
    scenario.padScript = Lines(script);
    scenario.setEnv = {"VPAD_DELAY_MS=0"};
    return scenario;
}

// ---- flood: 100 button changes between two frames, for 1,000 frames ----

TEST(ProgramLoad, FloodOfButtonChangesIsReportedCompletelyAndInOrder)
{
    constexpr int FRAMES = 1000;
    constexpr int CHANGES = 100;
    std::string scenario = "pad 2 128 0 0 Flood Pad\n";
    if (HasQuirk(Quirk::TakesPenKeysForATablet))
        GTEST_SKIP() << "SDL2 2.32 takes a pad whose keys reach BTN_DIGI's pen keys for a tablet; "
                        "ProgramPads.HighButtonsOfA255ButtonPadAreReportedButNeverShown checks that";
    std::string expected = CountLine(1) + OpenedLines(0, "Flood Pad", 2, 128, 0);
    // Odd frames press buttons 0..99, even frames release them: 100 distinct changes per update.
    for (int frame = 1; frame <= FRAMES; ++frame) {
        const bool down = frame % 2 == 1;
        for (int b = 0; b < CHANGES; ++b) {
            scenario += "at " + std::to_string(frame) + " button 0 " + std::to_string(b) + (down ? " 1\n" : " 0\n");
            expected += ButtonLine(0, b, down);
        }
    }
    scenario += "at " + std::to_string(FRAMES + 2) + " quit\n";

    Scenario run = LoadRun("flood", scenario);
    run.timeoutSeconds = 120;
    run.transcript = Lines(expected);
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    const std::string difference = FirstDifference(expected, result.err);

    long buttonLines = 0;
    for (const std::string& line : Lines(result.err))
        buttonLines += line.rfind("STICK", 0) == 0 ? 1 : 0;
    const long wanted = static_cast<long>(FRAMES) * CHANGES;
    PrintObserved("load", "flood: 100 button changes per frame for 1,000 frames",
                  Summary(result) + ", " + std::to_string(buttonLines) + " button lines written of " +
                      std::to_string(wanted) + " expected, " +
                      (difference.empty() ? "all in order, none lost or doubled" : difference));
}

// More changes at one update than SDL 1.2's event queue holds (sdl12-compat keeps 128 events,
// classic SDL 1.2 127): the library drops the rest before the program can poll them. What arrives
// is still written completely, in order, once each.
TEST(ProgramLoad, ChangesBeyondTheLibraryQueueAreCutByTheLibraryNotReordered)
{
    constexpr int CHANGES = 200;
    std::string scenario = "pad 2 255 0 0 Queue Pad\n";
    if (HasQuirk(Quirk::TakesPenKeysForATablet))
        GTEST_SKIP() << "SDL2 2.32 takes a pad whose keys reach BTN_DIGI's pen keys for a tablet; "
                        "ProgramPads.HighButtonsOfA255ButtonPadAreReportedButNeverShown checks that";
    for (int b = 0; b < CHANGES; ++b)
        scenario += "at 2 button 0 " + std::to_string(b) + " 1\n";
    scenario += "at 4 quit\n";
    Scenario run = LoadRun("queue", scenario);
    run.setEnv = {"VPAD_DELAY_MS=1"};
    run.checkEnd = false;  // the cut falls where the library's queue ends
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);

    const std::string header = CountLine(1) + OpenedLines(0, "Queue Pad", 2, 255, 0);
    ASSERT_EQ(result.err.compare(0, header.size(), header), 0) << result.err;
    const std::vector<std::string> lines = Lines(result.err.substr(header.size()));
    int inOrder = 0;
    while (inOrder < static_cast<int>(lines.size()) && inOrder < CHANGES &&
           lines[inOrder] + "\n" == ButtonLine(0, inOrder, true))
        ++inOrder;
    EXPECT_EQ(inOrder, static_cast<int>(lines.size()))
        << "line " << inOrder + 1
        << " is out of order: " << (inOrder < static_cast<int>(lines.size()) ? lines[inOrder] : "");
    EXPECT_EQ(inOrder, HasQuirk(Quirk::QueueHolds128Events) ? 128 : 127);
    PrintObserved("load", "200 button changes at one update (beyond the library's queue)",
                  Summary(result) + ", " + std::to_string(inOrder) + " of 200 lines, buttons 0.." +
                      std::to_string(inOrder - 1) +
                      " in order; SDL 1.2's queue dropped the rest before "
                      "the program polled");
}

// ---- soak: 200,000 frames of changes and switches ----

// One period of 1,000 frames: buttons and axes on pad 0, a switch to pad 1 and its buttons and
// axes, a failed switch that falls back to pad 1, a switch back to pad 0, then twelve quick
// switches between the two, ending on pad 0.
constexpr int PERIOD = 1000;
constexpr int QUICK_SWITCHES = 12;

std::string SoakPeriod()
{
    std::string period = "at 1 button 0 0 1\nat 2 axis 0 0 -20000\nat 3 axis 0 1 20000\n"
                         "at 10 button 0 0 0\nat 11 axis 0 0 0\nat 12 axis 0 1 0\n"
                         "at 100 key 49\n"
                         "at 110 button 1 3 1\nat 120 button 1 3 0\nat 130 axis 1 0 30000\nat 140 axis 1 0 0\n"
                         "at 200 key 55\n"
                         "at 300 key 48\n";
    for (int i = 0; i < QUICK_SWITCHES; ++i)
        period += "at " + std::to_string(400 + 50 * i) + (i % 2 == 0 ? " key 49\n" : " key 48\n");
    return period + "at 1000 sync period\n";
}

std::string SoakPeriodLines()
{
    const std::string zero = OpenedLines(0, "Soak Zero", 2, 6, 0);
    const std::string one = OpenedLines(1, "Soak One", 2, 6, 0);
    std::string lines = ButtonLine(0, 0, true) + ButtonLine(0, 0, false) + one + ButtonLine(1, 3, true) +
                        ButtonLine(1, 3, false) + FailureLine(7) + one + zero;
    for (int i = 0; i < QUICK_SWITCHES; ++i)
        lines += i % 2 == 0 ? one : zero;
    return lines;
}

constexpr long OPENINGS_PER_PERIOD = 4 + QUICK_SWITCHES;  // the first three keys: one of them tries twice

long CountLines(const std::string& path)
{
    return static_cast<long>(Lines(ReadFile(path)).size());
}

struct Sample {
    long period;
    long rssKb;
    long descriptors;
};

TEST(ProgramLoad, SoakOf200000FramesKeepsMemoryAndHandlesFlat)
{
    constexpr long PERIODS = 200;  // 200,000 frames
    // Samples before this are warm-up. Under ASan, with classic SDL's own driver opening and
    // closing the devices, the allocator takes some 60 periods to reach its plateau (measured:
    // 16.1 MB at period 10, 16.9 MB from period 60 to 200, flat).
    const long WARM_PERIODS = SanitizerBuild() ? 80 : 10;
    Scenario run = LoadRun("soak", std::string("pad 2 6 0 0 Soak Zero\npad 2 6 0 0 Soak One\nloop ") +
                                       std::to_string(PERIOD) + "\n" + SoakPeriod());
    // Freed memory would otherwise sit in ASan's quarantine and look like growth. GCC 14's runtime
    // (Debian 13) also checks use-after-return by default: each call's frame comes from an 11 MB
    // fake stack, handed out round-robin, so its pages fill in over the whole soak (measured: all
    // 624 kB of the growth on Debian 13). GCC 12's runtime leaves that off; off here on both.
    if (SanitizerBuild())
        run.setEnv.emplace_back("ASAN_OPTIONS=quarantine_size_mb=0:detect_stack_use_after_return=0:"
                                "verify_asan_link_order=0");
    run.timeoutSeconds = 600;
    run.checkEnd = false;  // ended by SIGTERM wherever the soak stands

    std::vector<Sample> samples;
    long periods = 0;
    bool alive = true;
    double seconds = 0;
    ScenarioStep soak{"call", "soak of " + std::to_string(PERIODS) + " periods"};
    soak.action = [&](RunningProgram& running, std::string& why) {
        const auto started = std::chrono::steady_clock::now();
        while (periods < PERIODS) {
            ReadOutput(running, 0.02);
            const long now = CountLines(running.statusPath);
            if (now == periods)
                alive = ResidentKb(running.pid) > 0;
            if (!alive || std::chrono::steady_clock::now() - started > std::chrono::seconds(540))
                break;
            if (now / 10 != periods / 10 || (now >= WARM_PERIODS && samples.empty()))
                samples.push_back({now, ResidentKb(running.pid), OpenDescriptors(running.pid)});
            periods = now;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        why = alive ? "only " + std::to_string(periods) + " periods in " + std::to_string(seconds) + " s"
                    : "the program ended early";
        return alive && periods >= PERIODS;
    };
    run.steps = {soak, {"close", ""}};
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    ASSERT_EQ(FailureText(outcome), "") << Summary(result) << "\n" << result.err.substr(0, 2000);
    EXPECT_EQ(result.exitStatus, 0) << Summary(result);
    EXPECT_EQ(result.signal, 0);

    // Every complete period wrote the same lines.
    const std::string header = CountLine(2) + OpenedLines(0, "Soak Zero", 2, 6, 0);
    const std::string block = SoakPeriodLines();
    ASSERT_EQ(result.err.compare(0, header.size(), header), 0);
    long blocks = 0;
    std::size_t at = header.size();
    while (result.err.compare(at, block.size(), block) == 0) {
        at += block.size();
        ++blocks;
    }
    EXPECT_GE(blocks, PERIODS) << "period " << blocks + 1 << " differs: "
                               << result.err.substr(at, std::min<std::size_t>(400, result.err.size() - at));

    // Flat after warm-up: no lasting growth in memory or descriptors.
    Sample warm{};
    for (const Sample& s : samples) {
        if (s.period >= WARM_PERIODS) {
            warm = s;
            break;
        }
    }
    ASSERT_GT(warm.rssKb, 0);
    long peakKb = warm.rssKb;
    long peakFds = warm.descriptors;
    for (const Sample& s : samples) {
        if (s.period < WARM_PERIODS)
            continue;
        peakKb = std::max(peakKb, s.rssKb);
        peakFds = std::max(peakFds, s.descriptors);
    }
    const Sample last = samples.back();
    // Page and allocator noise; 128 kB over some 3,400 openings (1,900 under ASan) is under 70 bytes each.
    constexpr long SLACK_KB = 128;
    EXPECT_LE(peakKb - warm.rssKb, SLACK_KB) << "resident memory grew from " << warm.rssKb << " to " << peakKb << " kB";
    EXPECT_EQ(peakFds, warm.descriptors) << "open descriptors grew";

    std::ostringstream seen;
    seen << Summary(result) << ", " << periods * PERIOD << " frames in " << static_cast<int>(seconds) << " s ("
         << periods * OPENINGS_PER_PERIOD << " joystick openings); RSS " << warm.rssKb << " kB after warm-up (frame "
         << warm.period * PERIOD << "), " << last.rssKb << " kB at frame " << last.period * PERIOD << ", peak "
         << peakKb << " kB; descriptors " << warm.descriptors << " -> " << last.descriptors << "; " << blocks
         << " periods of report lines all identical";
    PrintObserved("load", "soak: 200,000 frames, buttons, axes and switches throughout", seen.str());
}

}  // namespace
