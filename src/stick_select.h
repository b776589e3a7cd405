#pragma once

#include <SDL.h>

// Opens joystick `index` and describes it on standard error (or writes the
// failure line). Returns the handle, or null.
SDL_Joystick* OpenAndReportStick(int index);

// Digit keys 0-9 (main row or keypad) switch the monitored joystick; if the
// chosen one can't be opened, the previous one is opened again. At most one
// joystick is open at any time; other keys are ignored.
void SelectStickByKey(SDLKey key, SDL_Joystick*& stick, int& currentStick);
