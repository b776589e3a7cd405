#pragma once

#include <string>

#include "png_writer.h"

// Reads any picture SDL_image understands into RGBA; false when it can't.
bool ReadPicture(const std::string& path, RgbaPicture& picture);
