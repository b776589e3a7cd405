#pragma once

// SDL2's virtual joysticks for the in-process unit tests, reached through dlopen so that SDL2's symbols never
// meet SDL 1.2's (sdl12-compat loads the same SDL2, so it is one instance).
// Nothing here includes an SDL header.

// Brings up SDL2's joystick subsystem; false with a reason in error.
bool Sdl2JoystickInit(const char*& error);

// Attaches one device; false with a reason. Pads are numbered in attach order.
bool Sdl2AttachPad(int axes, int buttons, int hats, const char* name, const char*& error);

// Each returns false when the pad is unknown or SDL2 refuses.
bool Sdl2SetButton(int pad, int button, int pressed);
bool Sdl2SetAxis(int pad, int axis, int value);
