#pragma once

#include <SDL.h>

#include "picture.h"

// Paints the whole surface one colour, the canvas the in-process tests draw on.
inline void FillSurface(SDL_Surface* surface, Rgb colour)
{
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, colour.r, colour.g, colour.b));
}
