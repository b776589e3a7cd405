#pragma once

#include <string>

#include "png_writer.h"

// Reads an X window dump (as `xwd` writes it) of a true-colour window into an
// opaque RGBA picture; false when the file is unreadable or of another kind.
bool ReadXwd(const std::string& path, RgbaPicture& picture);
