#pragma once

#include <string>

// Evdev pads plugged in before SDL 1.2's SDL_Init, which enumerates them once; pad i becomes
// SDL 1.2 joystick i (balls are the fake SDL's, see sdl_fake.h).
struct VirtualPad {
    const char* name;
    int axes;
    int buttons;
    int hats;
};

// The joysticks every joystick test runs with; index i is SDL joystick i.
constexpr VirtualPad testPads[] = {
    {"Alpha Pad", 2, 4, 0},
    {"Beta Stick", 6, 12, 1},
    {"Gamma Wheel With A Long Name", 4, 20, 2},
};
constexpr int testPadCount = sizeof testPads / sizeof testPads[0];
constexpr int testPadBalls[testPadCount] = {1, 0, 3};

// A change on pad `pad`, sent at once (its button or axis as SDL numbers them); false when the
// pad lacks it.
bool SetPadButton(int pad, int button, int pressed);
bool SetPadAxis(int pad, int axis, int value);

// The five lines that opening pad `index` should write.
std::string DescriptionOf(int index);
