#include "picture_read.h"

#include <cstddef>
#include <cstring>

bool SurfacePicture(SDL_Surface* surface, RgbaPicture& picture)
{
    // Byte order R, G, B, A in memory, whatever the machine's.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    SDL_Surface* model = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
#else
    SDL_Surface* model = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
#endif
    if (model == nullptr)
        return false;
    // Converting to a format with alpha would turn keyed pixels transparent and, on some SDL
    // versions, black.
    const Uint32 keyFlags = surface->flags & (SDL_SRCCOLORKEY | SDL_RLEACCEL);
    const Uint32 key = surface->format->colorkey;
    if (keyFlags != 0)
        SDL_SetColorKey(surface, 0, 0);
    SDL_Surface* converted = SDL_ConvertSurface(surface, model->format, SDL_SWSURFACE);
    if (keyFlags != 0)
        SDL_SetColorKey(surface, keyFlags, key);
    SDL_FreeSurface(model);
    if (converted == nullptr)
        return false;

    SDL_LockSurface(converted);
    picture = MakePicture(converted->w, converted->h, 0, 0, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(converted->w) * 4;
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(&picture.pixels[y * rowBytes],
                    static_cast<const Uint8*>(converted->pixels) + static_cast<std::ptrdiff_t>(y) * converted->pitch,
                    rowBytes);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}
