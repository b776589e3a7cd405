#pragma once

#include <set>
#include <string>
#include <vector>

#include <SDL.h>

// The unit suites' one fake SDL: the test executable defines these SDL 1.2 and SDL_image functions
// itself, so the module under test calls them in place of the library's; each notes the call, or
// fails it where a test asks, and forwards it to the library's own.

// SDL_JoystickOpen, SDL_JoystickClose, SDL_JoystickNumAxes and SDL_JoystickNumBalls: a test can
// make an opening fail, or hand out a handle without a device behind it (sdl12-compat's answer for
// a device that refused to open: its counts are -1), see every open and close in order, and give
// pads balls (SDL2's virtual pads have none).
struct StickCalls {
    std::set<int> refused;         // indices whose opening returns null
    std::set<int> deviceless;      // indices whose handle answers -1 for its counts
    std::vector<int> balls;        // balls added to what SDL reports for index i
    std::vector<std::string> log;  // "open 3", "open 3 failed", "close 3"
    std::multiset<SDL_Joystick*> open;
};

extern StickCalls stickCalls;

// IMG_LoadTyped_RW, SDL_RWFromFP, SDL_DisplayFormat, SDL_FreeSurface and SDL_SetColorKey (and
// SDL_CreateRGBSurface and SDL_ConvertSurface, whose surfaces may reuse a freed one's address):
// what was loaded and keyed, and that nothing is leaked or freed twice. A second free is counted
// and fails the test that made it, in every suite, instead of reaching SDL.
struct ColorKeyCall {
    SDL_Surface* surface;
    Uint32 flags;
    Uint32 key;
};

struct SurfaceCalls {
    std::vector<std::string> loads;  // the files handed to SDL_image, in order
    std::set<SDL_Surface*> live;     // handed out by IMG_LoadTyped_RW or SDL_DisplayFormat, not yet freed
    std::set<SDL_Surface*> freed;    // freed and not handed out again since
    int doubleFrees = 0;
    std::vector<ColorKeyCall> colorKeys;
};

extern SurfaceCalls surfaceCalls;

// SDL_UpdateRects: the rectangles of every call.
extern std::vector<std::vector<SDL_Rect>> updateRectsCalls;
