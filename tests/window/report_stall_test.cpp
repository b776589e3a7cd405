// The real window while nothing reads the report: it still follows the pad, and closing it
// (as a window manager does, with WM_DELETE_WINDOW) still ends the program.
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "scenario_run.h"
#include "testkit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FIRST_HIDDEN_BUTTON = 6;  // buttons from here on are only reported
constexpr int FLOOD_BUTTONS = 32;
constexpr double EXIT_LIMIT_SECONDS = 2.5;  // a frame, the exit's second for the reader, and slack

// Presses and releases buttons 6..37 on alternate frames, for ever: 32 lines a frame, no mark.
std::vector<std::string> FloodScript()
{
    std::vector<std::string> script = {"pad 2 40 0 0 Window Flood Pad", "loop 2"};
    for (int frame = 1; frame <= 2; ++frame)
        for (int b = FIRST_HIDDEN_BUTTON; b < FIRST_HIDDEN_BUTTON + FLOOD_BUTTONS; ++b)
            script.push_back("at " + std::to_string(frame) + " button 0 " + std::to_string(b) +
                             (frame == 1 ? " 1" : " 0"));
    return script;
}

// Whether the process has ended (a zombie not yet reaped counts as ended).
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close, 3, ") Z") == 0;
}

TEST(WindowWhileReportStalls, FollowsThePadAndClosesWhileNothingReadsTheReport)
{
    Scenario run;
    run.name = "window-while-report-stalls";
    run.padScript = FloodScript();
    run.setEnv = {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"};
    run.checkEnd = false;  // the report is cut where the reader stopped
    Clock::time_point closedAt;
    double seconds = -1;
    run.steps = {{"wait", "Number of Balls: 0"},
                 {"call", "hold the report",
                  [](RunningProgram& running, std::string& why) {
                      HoldReport(running, true);
                      why = "the flood never filled the pipe";
                      return WaitForFullReport(running);
                  }},
                 // Played and synced: the loop still runs with the pipe full.
                 {"send", "button 0 0 1;button 0 2 1"},
                 {"look", "b0 b2"},
                 {"call", "note the time",
                  [&](RunningProgram&, std::string&) {
                      closedAt = Clock::now();
                      return true;
                  }},
                 {"close-window", ""},
                 {"call", "end after the close", [&](RunningProgram& running, std::string& why) {
                      while (!Ended(running.pid) && Clock::now() - closedAt < std::chrono::seconds(10))
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      seconds = std::chrono::duration<double>(Clock::now() - closedAt).count();
                      why = "closing the window did not end the program";
                      return Ended(running.pid);
                  }}};
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::X11);
    const RunResult& result = outcome.result;
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_FALSE(result.timedOut) << "closing the window did not end the program";
    EXPECT_EQ(result.signal, 0);
    // What still waited when the reader had taken nothing for a second is lost, and the status says so.
    EXPECT_EQ(result.exitStatus, EXIT_REPORT_LOST);
    EXPECT_GE(seconds, 0);
    EXPECT_LT(seconds, EXIT_LIMIT_SECONDS);
    const std::string header = CountLine(1) + OpenedLines(0, "Window Flood Pad", 2, 40, 0);
    EXPECT_EQ(result.err.compare(0, header.size(), header), 0) << result.err.substr(0, 400);
}

}  // namespace
