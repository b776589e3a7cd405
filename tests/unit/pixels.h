/*
 * Gives tests a colour value that compares and prints by channel, and functions that read or fill
 * SDL surfaces with it.
 */
#pragma once

#include <ostream>

#include <SDL.h>

struct Rgb {
    Uint8 r, g, b;
};

inline bool operator==(const Rgb& a, const Rgb& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(const Rgb& a, const Rgb& b)
{
    return !(a == b);
}
inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    // Without the casts a Uint8 would print as a character.
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

constexpr Rgb magenta = {255, 0, 255};

// Reads one pixel through the surface's own format.
Rgb PixelAt(SDL_Surface* surface, int x, int y);

void FillSurface(SDL_Surface* surface, Rgb colour);
