/*
 * Reads and writes single pixels in a picture's flat RGBA bytes, four to a pixel, row after row;
 * Put leaves the alpha byte untouched.
 */
#pragma once

#include <cstddef>

#include "pixels.h"
#include "png_writer.h"

inline void Put(RgbaPicture& picture, int x, int y, Rgb colour)
{
    std::uint8_t* at = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    at[0] = colour.r;
    at[1] = colour.g;
    at[2] = colour.b;
}

inline Rgb Get(const RgbaPicture& picture, int x, int y)
{
    const std::uint8_t* at = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return {at[0], at[1], at[2]};
}
