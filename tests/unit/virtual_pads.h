#pragma once

#include <string>

// SDL2's virtual joysticks, reached through dlopen so that SDL2's symbols never
// meet SDL 1.2's. Attach before SDL 1.2's SDL_Init, which enumerates joysticks
// once; device i becomes SDL 1.2 joystick i.
struct VirtualPad {
    const char* name;
    int axes;
    int buttons;
    int hats;
};

// Returns an empty string on success, otherwise what went wrong.
std::string AttachVirtualPads(const VirtualPad* pads, int count);

// Values become SDL 1.2 events at the next event pump, for an opened joystick.
bool SetVirtualButton(int pad, int button, int pressed);
bool SetVirtualAxis(int pad, int axis, int value);
