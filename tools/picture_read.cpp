#include "picture_read.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

namespace {

Uint32 PixelAt(const SDL_Surface* surface, int x, int y)
{
    const int bytes = surface->format->BytesPerPixel;
    const Uint8* at = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
    switch (bytes) {
    case 1:
        return *at;
    case 2: {
        Uint16 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    case 3:
        return SDL_BYTEORDER == SDL_LIL_ENDIAN ? at[0] | at[1] << 8 | at[2] << 16
                                               : at[0] << 16 | at[1] << 8 | at[2];
    default: {
        Uint32 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

}  // namespace

bool ReadPicture(const std::string& path, RgbaPicture& picture)
{
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr)
        return false;
    SDL_LockSurface(surface);
    picture = MakePicture(surface->w, surface->h, 0, 0, 0, 0);
    std::uint8_t* out = picture.pixels.data();
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x, out += 4)
            SDL_GetRGBA(PixelAt(surface, x, y), surface->format, &out[0], &out[1], &out[2], &out[3]);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}
