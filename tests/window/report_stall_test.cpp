// The real window while nothing reads the report: it still follows the pad, and closing it
// (as a window manager does, with WM_DELETE_WINDOW) still ends the program.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "testkit.h"
#include "x_capture.h"
#include "x_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FIRST_HIDDEN_BUTTON = 6;   // buttons from here on are only reported
constexpr int FLOOD_BUTTONS = 32;
constexpr int WINDOW_TIMEOUT_MS = 10000;
constexpr int LOOK_TIMEOUT_MS = 5000;
constexpr double EXIT_LIMIT_SECONDS = 2.5;   // a frame, the exit's second for the reader, and slack

// Presses and releases buttons 6..37 on alternate frames, for ever: 32 lines a frame, no mark.
std::string FloodScenario()
{
    std::string scenario = "pad 2 40 0 0 Window Flood Pad\nloop 2\n";
    for (int frame = 1; frame <= 2; ++frame)
        for (int b = FIRST_HIDDEN_BUTTON; b < FIRST_HIDDEN_BUTTON + FLOOD_BUTTONS; ++b)
            scenario += "at " + std::to_string(frame) + " button 0 " + std::to_string(b) + (frame == 1 ? " 1\n" : " 0\n");
    return scenario;
}

bool WindowShows(const std::string& display, const std::string& window, const RgbaPicture& expected,
                 std::string& problem)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(LOOK_TIMEOUT_MS);
    for (;;) {
        RgbaPicture actual;
        if (!CaptureWindow(display, window, actual, problem))
            return false;
        const PictureDiff diff = ComparePictures(expected, actual);
        if (diff.count == 0)
            return true;
        problem = DescribeDiff(expected, actual, diff);
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(WindowWhileReportStalls, FollowsThePadAndClosesWhileNothingReadsTheReport)
{
    XServer server;
    std::string error;
    if (!StartXServer(server, error)) {
        std::fprintf(stderr, "Xvfb refused once (%s); trying again\n", error.c_str());
        ASSERT_TRUE(StartXServer(server, error)) << error;
    }
    RunSpec setup;
    setup.scenario = FloodScenario();
    setup.headless = false;
    setup.env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display}, {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"}};
    // As for the scenario files: Mesa's JIT and the x11 stack under the sanitizers.
    if (E2E_SANITIZED)
        setup.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0:fast_unwind_on_malloc=1");
    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;
    EXPECT_TRUE(WaitForLine(running, "Number of Balls: 0"));
    const std::string window = FindWindowByClass(server.display, "padwatch", WINDOW_TIMEOUT_MS);
    EXPECT_FALSE(window.empty()) << "no window";

    HoldReport(running, true);
    EXPECT_TRUE(WaitForFullReport(running)) << "the flood never filled the pipe";
    EXPECT_TRUE(SendCommand(running, "button 0 2 1"));
    EXPECT_TRUE(Sync(running, 5)) << "the loop stopped when the pipe filled";
    ViewFlags flags;
    flags.button[2] = true;
    RgbaPicture expected;
    ASSERT_TRUE(ComposeExpectedView(flags, expected));
    EXPECT_TRUE(window.empty() || WindowShows(server.display, window, expected, error))
        << "the window did not show button 2 while the report stalled: " << error;

    const auto closedAt = Clock::now();
    EXPECT_TRUE(!window.empty() && AskWindowToClose(server.display, window));
    const RunResult result = WaitForExit(running, 10);
    const double seconds = std::chrono::duration<double>(Clock::now() - closedAt).count();
    StopXServer(server);
    EXPECT_FALSE(result.timedOut) << "closing the window did not end the program";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_LT(seconds, EXIT_LIMIT_SECONDS);
    const std::string header = CountLine(1) + OpenedLines(0, "Window Flood Pad", 2, 40, 0);
    EXPECT_EQ(result.err.compare(0, header.size(), header), 0) << result.err.substr(0, 400);
}

}  // namespace
