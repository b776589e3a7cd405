#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png_writer.h"

// Decodes an X window dump (as written by `xwd`) in ZPixmap format with 24 or 32 bits per
// pixel and a TrueColor/DirectColor visual into opaque RGBA. On failure returns false and
// says why in `error`.
bool DecodeXwd(const std::vector<std::uint8_t>& bytes, RgbaPicture& picture, std::string& error);
