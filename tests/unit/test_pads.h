#pragma once

#include <string>

// SDL2 virtual joysticks attached before SDL 1.2's SDL_Init, which enumerates them once;
// device i becomes SDL 1.2 joystick i.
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

// The five lines that opening pad `index` should write.
std::string DescriptionOf(int index);
