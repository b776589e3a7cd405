#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

// A PNG's pixels as stored: samples row by row, 16-bit ones big-endian, palette indices for
// colour type 3. Colour types are PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey and
// alpha, 6 RGBA.
struct PngImage {
    int width = 0;
    int height = 0;
    int depth = 8;  // 8 or 16 (palette: 8)
    int colourType = 2;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> samples;
};

// The PNG file's bytes, encoded by libpng; empty when libpng refuses the image.
std::vector<std::uint8_t> EncodePngImage(const PngImage& image);

// Writes an 8-bit RGB PNG (or RGBA when withAlpha); returns false on any failure.
bool WritePng(const std::string& path, const RgbaPicture& picture, bool withAlpha = false);

// The encoded bytes of the same PNG, for callers that corrupt or fuzz them.
std::vector<std::uint8_t> EncodePng(const RgbaPicture& picture, bool withAlpha = false);
