// Brings up SDL 1.2 once per test process, with the virtual pads attached first.
#include <cstdlib>

#include <gtest/gtest.h>

#include <SDL.h>

#include "joystick_interpose.h"
#include "test_pads.h"
#include "testkit.h"
#include "vpad_sdl2.h"

std::string DescriptionOf(int index)
{
    const VirtualPad& pad = testPads[index];
    return OpenedLines(index, pad.name, pad.axes, pad.buttons, testPadBalls[index]);
}

namespace {

struct JoystickEnvironment : testing::Environment {
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        const char* error = "";
        ASSERT_TRUE(Sdl2JoystickInit(error)) << error;
        for (const VirtualPad& pad : testPads)
            ASSERT_TRUE(Sdl2AttachPad(pad.axes, pad.buttons, pad.hats, pad.name, error)) << pad.name << ": " << error;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(293, 196, 24, SDL_ANYFORMAT), nullptr) << SDL_GetError();
        SDL_JoystickEventState(SDL_ENABLE);
        stickCalls.balls.assign(testPadBalls, testPadBalls + testPadCount);
    }
    void TearDown() override { SDL_Quit(); }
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
