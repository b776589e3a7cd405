#pragma once

#include <string>

#include "testkit.h"

// Every outcome that depends on which SDL 1.2 the program runs on, in one table
// (runtime_quirks.cpp): each quirk, whether sdl12-compat (over SDL2) and classic SDL 1.2 show it,
// and why. Tests and scenarios ask for a quirk by what it is, never for a library by name. A quirk
// that came with a later sdl12-compat release is keyed on the version this process loaded.

enum class Quirk {
    TidiesPadNames,               // blanks squeezed, known pads renamed, a repeated maker word dropped
    ReleasesHeldButtonsOnUnplug,  // an unplugged pad's held buttons come up
    OpensUnpluggedPads,           // a pad gone since start still opens, with its old counts
    HonoursBackgroundEventsSetting,   // SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=0 drops unfocused input
    TakesDisplayDepth,            // the display surface has the display's 32 bits, not the 24 asked for
    RepeatsOldAxisValueFirst,     // an axis's first change comes after an event at its old value
    DummyVideoReadsWindowId,      // the dummy driver refuses a nonsense SDL_WINDOWID
    HonoursFlatOnlyWhenAsked,     // an axis's flat is taken off only with SDL_LINUX_JOYSTICK_DEADZONES=1
    QueueHolds128Events,          // the event queue takes 128 events before it drops (else 127)
    HasOffscreenVideo,            // an "offscreen" video driver exists
    InitFailsOnFewDescriptors,    // with 8 descriptors, SDL_Init itself fails
    CountsLowKeysAsButtons,       // keys below BTN_MISC (KEY_MENU, ...) are joystick buttons
    ScalesAxesToHalfUnits,        // an axis's centre and flat edges worked out to the half unit
    KeepsVideoSurfaceOnVideoReinit,   // SDL_QuitSubSystem + SDL_InitSubSystem of video keep the surface
    ScalesWindow,                 // SDL12COMPAT_WINDOW_SCALING shows the surface in a window k times its size
};

bool HasQuirk(Quirk quirk, SdlRuntime runtime, bool onX11);
// On the library this process, and so the program it starts, runs on, under the dummy driver.
bool HasQuirk(Quirk quirk);
// The quirk of that name; false when there is none.
bool FindQuirk(const std::string& name, Quirk& quirk);
