#pragma once

#include <vector>

#include <SDL.h>

// The test executable defines SDL_UpdateRects and forwards it, keeping the
// rectangles of every call.
extern std::vector<std::vector<SDL_Rect>> updateRectsCalls;
