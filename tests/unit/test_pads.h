#pragma once

#include <string>

#include "virtual_pads.h"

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
