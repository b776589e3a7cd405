// The stand-in pads (classic SDL 1.2 has no SDL2 under it) against SDL2's virtual pads.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

// Opening reads a pad's state without events, a closed pad sends none, an unchanged value none,
// a release after opening one; a hat move, a switch and a failed switch with its fall-back.
constexpr const char* MIXED_SCENARIO = "pad 3 10 1 2 First  Pad\n"
                                       "pad 2 4 0 0 Second\n"
                                       "at 0 axis 0 0 -20000\n"
                                       "at 2 button 0 2 1\n"
                                       "at 2 axis 0 1 30000\n"
                                       "at 3 button 1 1 1\n"
                                       "at 3 hat 0 0 3\n"
                                       "at 4 button 0 2 0\n"
                                       "at 4 axis 0 1 30000\n"
                                       "at 5 key 49\n"
                                       "at 7 button 1 1 0\n"
                                       "at 7 button 1 3 1\n"
                                       "at 8 axis 1 0 -32768\n"
                                       "at 9 key 55\n"
                                       "at 11 quit\n";

constexpr const char* MIXED_REPORT = "Joysticks:  2\n"
                                     "Opened Joystick 0\nName: First  Pad\nNumber of Axes: 3\n"
                                     "Number of Buttons: 10\nNumber of Balls: 2\n"
                                     "STICK0] Joy Button 2 down\nSTICK0] Joy Button 2 up\n"
                                     "Opened Joystick 1\nName: Second\nNumber of Axes: 2\n"
                                     "Number of Buttons: 4\nNumber of Balls: 0\n"
                                     "STICK1] Joy Button 1 up\nSTICK1] Joy Button 3 down\n"
                                     "Couldn't open joystick 7\n"
                                     "Opened Joystick 1\nName: Second\nNumber of Axes: 2\n"
                                     "Number of Buttons: 4\nNumber of Balls: 0\n";

// SDL2 may send an axis's old value just before the first change of that axis: one axis event
// per frame is counted.
const std::string AXIS_EVENT = "7";

// "<frame>:<event type>" for each event the program polled, and which pads the preload used.
struct Polled {
    std::vector<std::string> events;
    std::string pads;
};

Polled ReadTrace(const std::string& trace)
{
    Polled polled;
    std::string frame = "0";
    for (const std::string& line : Lines(trace)) {
        const std::string kind = line.substr(0, line.find(' '));
        const std::string last = line.substr(line.rfind(' ') + 1);
        if (kind == "frame")
            frame = line.substr(6, line.find(' ', 6) - 6);
        else if (kind == "poll" && !(last == AXIS_EVENT && !polled.events.empty() &&
                                     polled.events.back() == frame + ":" + last))
            polled.events.push_back(frame + ":" + last);
        else if (kind == "pads")
            polled.pads = last;
    }
    return polled;
}

RunResult RunWith(const std::string& backend)
{
    RunSpec setup;
    setup.scenario = MIXED_SCENARIO;
    setup.trace = true;
    if (!backend.empty())
        setup.env.emplace_back("VPAD_BACKEND", backend);
    return RunProgram(setup);
}

TEST(StandinPads, GiveTheReportAndEventsOfSdl2VirtualPads)
{
    if (OnClassicSdl())
        GTEST_SKIP() << "SDL2's virtual pads need sdl12-compat";
    const RunResult sdl2 = RunWith("sdl2");
    const RunResult standin = RunWith("standin");
    ASSERT_EQ(sdl2.exitStatus, 0) << sdl2.err;
    ASSERT_EQ(standin.exitStatus, 0) << standin.err;
    EXPECT_EQ(sdl2.err, MIXED_REPORT);
    EXPECT_EQ(standin.err, MIXED_REPORT);

    const Polled fromSdl2 = ReadTrace(sdl2.trace);
    const Polled fromStandin = ReadTrace(standin.trace);
    EXPECT_EQ(fromSdl2.pads, "sdl2");
    EXPECT_EQ(fromStandin.pads, "standin");
    // Same events at the same frames: axis (7), buttons (10, 11), hat (9), keys (2, 3), quit (12).
    EXPECT_EQ(fromStandin.events, fromSdl2.events);
    EXPECT_GE(fromStandin.events.size(), 12u);
}

// Without a choice the preload takes the pads the library can see.
TEST(StandinPads, AreTheDefaultExactlyOnClassicSdl)
{
    const RunResult result = RunWith("");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, MIXED_REPORT);
    EXPECT_EQ(ReadTrace(result.trace).pads, OnClassicSdl() ? "standin" : "sdl2");
}

}  // namespace
