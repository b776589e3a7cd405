#pragma once

#include <string>

#include "vpad_profile.h"

// Why SDL counted a device as no joystick, as observed of each way the demo's run finds pads:
// "classic" (classic SDL 1.2's scan of /dev/input), "sdl2-udev" (sdl12-compat's SDL2 through
// udev, its default) and "sdl2-scan" (SDL2's scan, SDL_JOYSTICK_DISABLE_UDEV=1). What that way
// requires and what the device lacks, a line each.
std::string NoJoystickWhy(const PadProfile& profile, const std::string& way);
