#pragma once

#include <set>
#include <string>
#include <vector>

#include <SDL.h>

// The test executable defines SDL_JoystickOpen, SDL_JoystickClose,
// SDL_JoystickNumAxes and SDL_JoystickNumBalls itself and forwards them to SDL, so
// a test can make an opening fail, or hand out a handle without a device behind it
// (sdl12-compat's answer for a device that refused to open: its counts are -1), see
// every open and close in order, and give pads balls (SDL2's virtual pads have none).
struct StickCalls {
    std::set<int> refused;         // indices whose opening returns null
    std::set<int> deviceless;      // indices whose handle answers -1 for its counts
    std::vector<int> balls;        // balls added to what SDL reports for index i
    std::vector<std::string> log;  // "open 3", "open 3 failed", "close 3"
    std::multiset<SDL_Joystick*> open;
};

extern StickCalls stickCalls;
