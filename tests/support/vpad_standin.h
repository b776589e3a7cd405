#pragma once

// Pads that live inside SDL 1.2 itself, for a library without SDL2 under it (classic SDL 1.2).
// While on, SDL 1.2's joystick calls answer for these pads only, and their changes become SDL 1.2
// events at the next StandinPump (the preload calls it from SDL_PollEvent, where SDL reads its
// devices), for open pads only. The same small interface as vpad_sdl2.h.

bool StandinJoystickInit(const char*& error);
bool StandinOn();

bool StandinAttachPad(int axes, int buttons, int hats, const char* name, const char*& error);

// Each returns false when the pad is unknown or detached, or the number is out of its range.
bool StandinSetButton(int pad, int button, int pressed);
bool StandinSetAxis(int pad, int axis, int value);
bool StandinSetHat(int pad, int hat, int value);
// An unplugged device: no more events, and opening its index fails; it stays counted.
bool StandinDetachPad(int pad);

// Queues, axes then buttons then hats of each open pad, the changes since the last pump.
void StandinPump();

// SDL_JoystickOpen and SDL_JoystickClose for the stand-in (the preload traces both); Close is
// false for a handle that is not a stand-in's.
struct _SDL_Joystick;
_SDL_Joystick* StandinOpen(int index);
bool StandinClose(_SDL_Joystick* joystick);
