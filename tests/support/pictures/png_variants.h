#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png_writer.h"

// PNGs of every colour type and depth (libpng writes them), for pictures of unusual kinds.
enum class PngKind { Rgb8, Palette8, Grey8, Grey16, GreyAlpha8, Rgb16, Rgba8, Rgba16 };

// A width x height picture of one colour, its top-left pixel pure magenta
// (grey kinds have no magenta: their top-left pixel is black). Alpha kinds are
// opaque except the top-right pixel, which is half transparent.
std::vector<std::uint8_t> EncodeKindPng(PngKind kind, int width, int height, Rgb fill);

const char* PngKindName(PngKind kind);

// A 35-byte GIF that states 16384 x 1 pixels: SDL_image 1.2's GIF loader crashes on it.
std::string WideGif();

// A black 8-bit RGB PNG of any stated size, written row by row at the highest compression, so a
// picture of billions of pixels takes a few MB (16383 x 43692: 2.1 MB, a few seconds).
std::vector<std::uint8_t> EncodeBlackPng(std::uint32_t width, std::uint32_t height);

// ---- Pictures that can't be read: one table for every suite that puts one in a picture's place ----

enum class Breakage {
    Missing,      // nothing there
    Empty,        // an empty file
    Truncated,    // the good picture's first half
    RandomBytes,  // as many bytes of noise
    Text,         // a line of text
    Directory,
    Fifo,            // nothing ever writes into it
    HugeStatedSize,  // a valid 16383 x 43692 PNG (2.1 MB): its rows lie past 2 GiB
    WideStatedSize,  // a valid 4097 x 1 PNG, one past the program's size bound
    WideGif,         // WideGif()
    Bmp,             // a valid 1 x 1 BMP
};

// Puts at `path`, which must not exist yet, what stands in place of the picture whose bytes are
// `good`; false when it can't.
bool WriteBroken(const std::string& path, const std::string& good, Breakage breakage);
