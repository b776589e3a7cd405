#pragma once

#include <string>

#include <SDL.h>

#include "picture.h"

// Any SDL surface as RGBA, converted by SDL_ConvertSurface; false when SDL can't convert it.
// Colour-keyed pixels keep their colour.
bool SurfacePicture(SDL_Surface* surface, RgbaPicture& picture);

// Any picture file SDL_image reads; false when it can't.
bool ReadPicture(const std::string& path, RgbaPicture& picture);
