// Brings up SDL 1.2 once per test process, with the kit's evdev pads plugged into a umockdev
// testbed first (the test runs under umockdev's preload, as the program does), so SDL's own
// Linux driver finds and reads them, on either SDL 1.2 library.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <SDL.h>

#include "sdl_fake.h"
#include "test_pads.h"
#include "testkit.h"
#include "vpad_evdev.h"
#include "vpad_profile.h"

bool SetPadButton(int pad, int button, int pressed)
{
    const PadProfile* profile = EvdevPadProfile(pad);
    const int code = profile != nullptr ? PadButtonCode(*profile, button) : -1;
    if (code < 0 || !EvdevKey(pad, code, pressed != 0 ? 1 : 0))
        return false;
    EvdevFlush();
    return true;
}

bool SetPadAxis(int pad, int axis, int value)
{
    const PadProfile* profile = EvdevPadProfile(pad);
    const int code = profile != nullptr ? PadAxisCode(*profile, axis) : -1;
    if (code < 0 || !EvdevAbs(pad, code, value))
        return false;
    EvdevFlush();
    return true;
}

std::string DescriptionOf(int index)
{
    const VirtualPad& pad = testPads[index];
    return OpenedLines(index, pad.name, pad.axes, pad.buttons, testPadBalls[index]);
}

namespace {

struct JoystickEnvironment : testing::Environment {
    // GoogleTest only skips every test after a failed environment, and the run would pass: end it.
    void SetUp() override
    {
        Start();
        if (!started) {
            std::fprintf(stderr, "the test pads could not be set up (above); no test can run\n");
            std::exit(1);
        }
    }
    void Start()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        std::string error;
        ASSERT_TRUE(EvdevStart(error)) << error;
        for (const VirtualPad& pad : testPads) {
            PadProfile profile;
            ASSERT_TRUE(PlainPadProfile(pad.axes, pad.buttons, pad.hats, 0, pad.name, profile, error)) << error;
            ASSERT_TRUE(EvdevAddPad(profile, true, error)) << pad.name << ": " << error;
        }
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(293, 196, 24, SDL_ANYFORMAT), nullptr) << SDL_GetError();
        SDL_JoystickEventState(SDL_ENABLE);
        stickCalls.balls.assign(testPadBalls, testPadBalls + testPadCount);
        started = true;
    }
    void TearDown() override
    {
        SDL_Quit();
        EvdevStop();
    }
    bool started = false;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new JoystickEnvironment);

// The pads must reach SDL 1.2 as attached, or every description check below is moot.
TEST(VirtualPads, ReachSdlAsAttached)
{
    ASSERT_EQ(SDL_NumJoysticks(), testPadCount);
    for (int i = 0; i < testPadCount; ++i) {
        SCOPED_TRACE(i);
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        EXPECT_STREQ(SDL_JoystickName(i), testPads[i].name);
        EXPECT_EQ(SDL_JoystickNumAxes(joystick), testPads[i].axes);
        EXPECT_EQ(SDL_JoystickNumButtons(joystick), testPads[i].buttons);
        EXPECT_EQ(SDL_JoystickNumHats(joystick), testPads[i].hats);
        EXPECT_EQ(SDL_JoystickNumBalls(joystick), testPadBalls[i]);
        SDL_JoystickClose(joystick);
    }
    EXPECT_TRUE(stickCalls.open.empty());
}

}  // namespace
