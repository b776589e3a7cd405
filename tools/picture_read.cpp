/*
 * Loads a picture file through SDL_image, converts it with SurfacePicture and frees the surface
 * whether or not that worked.
 */
#include "picture_read.h"

#include <SDL_image.h>

bool ReadPicture(const std::string& path, RgbaPicture& picture)
{
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr)
        return false;
    const bool read = SurfacePicture(surface, picture);
    SDL_FreeSurface(surface);
    return read;
}
