#pragma once

// Opens any of descriptors 0, 1 and 2 that is closed on /dev/null, so no file or
// socket a library opens later can take its number and receive the report.
void OpenStandardStreams();

// SDL settings the program runs best with, each set only where the user has not
// set it (a value the user set, even an empty one, wins); no GL library to load unless
// the user chose a renderer or acceleration of their own (not software); the window's scale on an
// X11 desktop that asks for one (window_scale.h); and, where libdbus would find no
// session bus, an address that keeps it from starting one. Call before SDL_Init.
void SetSdlDefaults();

// Lets go of what SetSdlDefaults kept open for SDL_Init's sake (the X connection of
// SetDesktopWindowScale). Call once SDL_Init has returned, whatever it returned.
void AfterSdlInit();

// Where a device has a kernel flat of a quarter of its range or more (kernel_flat.h), sets
// SDL_LINUX_JOYSTICK_DEADZONES=0 in place of SetSdlDefaults' 1, unless the user set it, and
// returns true: joysticks SDL opened already must then be opened anew. Call once SDL_Init has
// found the pads.
bool RawAxesForWideFlat();

// True when the user named no video driver (SDL_VIDEODRIVER unset or empty) and
// SDL, which is up, settled on one that shows no window (a display that is named
// but unusable makes SDL fall back to one). Call after SDL_Init.
bool StartedWithoutWindow();
