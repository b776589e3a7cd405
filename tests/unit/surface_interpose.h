#pragma once

#include <set>
#include <string>
#include <vector>

#include <SDL.h>

// The test executable defines IMG_LoadTyped_RW, SDL_DisplayFormat, SDL_FreeSurface and
// SDL_SetColorKey (and SDL_CreateRGBSurface and SDL_ConvertSurface) and forwards them, keeping count of the surfaces they hand
// out, so a test can see what was loaded and keyed, and that nothing is leaked
// or freed twice.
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
