/*
 * Reads one surface pixel as RGB and fills a surface with one colour, both by way of the surface's
 * own pixel format.
 */
#include "pixels.h"

#include <cstring>

Rgb PixelAt(SDL_Surface* surface, int x, int y)
{
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    const int bytes = surface->format->BytesPerPixel;
    const Uint8* at = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
    Uint32 value = 0;
    switch (bytes) {
    case 1:
        value = *at;
        break;
    case 2: {
        Uint16 two;
        // Copied rather than read through a Uint16 pointer, which would need an aligned address.
        std::memcpy(&two, at, sizeof two);
        value = two;
        break;
    }
    case 3:
        // No integer type is three bytes wide, so the value is assembled by byte order:
        // little-endian bytes 1, 2, 3 give 0x030201.
        value = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (at[0] << 16 | at[1] << 8 | at[2])
                                                : (at[0] | at[1] << 8 | at[2] << 16);
        break;
    default:
        std::memcpy(&value, at, sizeof value);
        break;
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    Rgb colour;
    SDL_GetRGB(value, surface->format, &colour.r, &colour.g, &colour.b);
    return colour;
}

void FillSurface(SDL_Surface* surface, Rgb colour)
{
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, colour.r, colour.g, colour.b));
}
