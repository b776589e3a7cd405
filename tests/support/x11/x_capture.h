#pragma once

#include <string>

#include "picture.h"

// The window's pixels, read with XGetImage on a connection of its own; `window` is the id as
// xdotool prints it. Parts covered by another window read as whatever the server holds there.
bool CaptureWindow(const std::string& display, const std::string& window, RgbaPicture& picture, std::string& error);
