#pragma once

#include <SDL.h>

enum Direction { DIR_UP = 0, DIR_RIGHT = 1, DIR_DOWN = 2, DIR_LEFT = 3, DIR_COUNT = 4 };

// Buttons 0 to PAD_BUTTONS - 1 are shown; higher ones are only reported.
constexpr int PAD_BUTTONS = 6;

// Axis values within +-AXIS_DEAD_ZONE (inclusive) count as centred.
constexpr int AXIS_DEAD_ZONE = 3200;

// Live input of the monitored joystick; every flag 0 or 1. Kept across joystick
// switches, so a button held during a switch shows until its release arrives.
struct PadState {
    int direction[DIR_COUNT];
    int button[PAD_BUTTONS];
};

extern PadState padState;

// Axis 0 sets left/right, axis 1 up/down; other axes are ignored.
void OnJoyAxis(Uint8 axis, Sint16 value);

// Sets the flag of buttons below PAD_BUTTONS and writes one line per event.
void OnJoyButton(Uint8 button, int pressed, int currentStick);
