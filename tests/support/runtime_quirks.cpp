/*
 * Answers whether the SDL library in use shows a given behaviour, from one constant table with a
 * row per behaviour and a flag for each library. The lookup by enum value finds the row; then the
 * video driver, the library and, for sdl12-compat, the loaded patch number decide the answer. The
 * lookup by name goes from the text a scenario writes to the enum value, which can then be asked
 * about. An enum value without a row ends the process, while an unknown name is reported to the
 * caller.
 */
#include "runtime_quirks.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct QuirkEntry {
    Quirk quirk;
    bool compat;
    bool classic;
    bool x11Only;       // shows under SDL's x11 video driver only, never under the dummy one
    const char* name;   // as scenarios write it: "if <name>: ..."
    const char* what;   // why the libraries part here
    int compatFrom = 0; // the first sdl12-compat 1.2.x that shows it (0: every one)
};

// Rows are matched by their quirk field, so their order is free. A row that leaves out the last
// field gets compatFrom 0 from the member's default.
const QuirkEntry QUIRKS[] = {
    {Quirk::TidiesPadNames, true, false, false, "tidies-pad-names",
     "SDL2 squeezes runs of blanks, renames the pads it knows and drops a repeated maker word; "
     "classic SDL 1.2 passes the kernel's name on unchanged"},
    {Quirk::ReleasesHeldButtonsOnUnplug, true, false, false, "releases-held-buttons-on-unplug",
     "SDL2 sends the release of what was held when the device goes; classic ignores the unplug"},
    {Quirk::OpensUnpluggedPads, true, false, false, "opens-unplugged-pads",
     "sdl12-compat keeps the joystick list of start-up, so a gone pad still opens with its old counts "
     "and sends nothing; classic's open of the gone device fails"},
    {Quirk::HonoursBackgroundEventsSetting, true, false, false, "honours-background-events-setting",
     "SDL2 drops joystick input while the window lacks the focus when the user asks for it; classic "
     "SDL 1.2 has no such setting and always passes it on"},
    {Quirk::TakesDisplayDepth, false, true, true, "takes-display-depth",
     "classic's x11 driver gives the display's 32 bits per pixel; sdl12-compat gives the 24 asked for"},
    {Quirk::RepeatsOldAxisValueFirst, true, false, false, "repeats-old-axis-value-first",
     "SDL2 precedes an axis's first change with an event at the value it held"},
    {Quirk::DummyVideoReadsWindowId, true, false, false, "dummy-video-reads-window-id",
     "sdl12-compat checks SDL_WINDOWID under every driver; classic's dummy driver never reads it"},
    {Quirk::HonoursFlatOnlyWhenAsked, true, false, false, "honours-flat-only-when-asked",
     "SDL2 takes the flat off only with SDL_LINUX_JOYSTICK_DEADZONES=1; classic always does"},
    {Quirk::QueueHolds128Events, true, false, false, "queue-holds-128-events",
     "sdl12-compat's event queue holds 128 events, classic's 127 before it drops the rest"},
    {Quirk::HasOffscreenVideo, true, false, false, "has-offscreen-video",
     "SDL2 has an offscreen video driver; classic SDL 1.2 has none"},
    {Quirk::InitFailsOnFewDescriptors, false, true, false, "init-fails-on-few-descriptors",
     "with 8 descriptors classic's SDL_Init itself fails; sdl12-compat's starts and finds no display"},
    {Quirk::CountsLowKeysAsButtons, true, false, false, "counts-low-keys-as-buttons",
     "SDL2's Linux driver takes keys below BTN_MISC as buttons too; classic SDL 1.2 only BTN_MISC and up"},
    {Quirk::ScalesAxesToHalfUnits, true, false, false, "scales-axes-to-half-units",
     "SDL2 scales an axis from its centre and flat edges to the half unit (127.5 for 0..255); classic "
     "SDL 1.2 rounds them down, so a value past the flat reads a little higher"},
    {Quirk::KeepsVideoSurfaceOnVideoReinit, true, false, false, "keeps-video-surface-on-video-reinit",
     "sdl12-compat 1.2.68 (Debian 13) keeps the video surface and its window when video is shut down "
     "and started again on its own; 1.2.60 (Debian 12) and classic SDL 1.2 drop them", 68},
    {Quirk::ScalesWindow, true, false, true, "scales-window",
     "sdl12-compat shows the surface in a window SDL12COMPAT_WINDOW_SCALING times its size; classic "
     "SDL 1.2 can't scale and ignores the program's setting"},
};

// A quirk without its row would read as absent on both libraries; that is a slip in the table.
const QuirkEntry& EntryOf(Quirk quirk)
{
    for (const QuirkEntry& entry : QUIRKS) {
        if (entry.quirk == quirk)
            return entry;
    }
    // The number is the enumerator's position in Quirk counted from 0, so 2 stands for
    // OpensUnpluggedPads.
    std::fprintf(stderr, "runtime_quirks.cpp: quirk %d has no row\n", static_cast<int>(quirk));
    std::abort();
}

}  // namespace

bool HasQuirk(Quirk quirk, SdlRuntime runtime, bool onX11)
{
    const QuirkEntry& entry = EntryOf(quirk);
    // Tested before the library is looked at, so it overrules both flags: TakesDisplayDepth is
    // false under the dummy driver even on classic.
    if (!onX11 && entry.x11Only)
        return false;
    // Classic returns before the patch test, so compatFrom has no bearing on it.
    if (runtime == SdlRuntime::Classic)
        return entry.classic;
    // For KeepsVideoSurfaceOnVideoReinit, compatFrom is 68: patch 60 gives false, patch 68 gives
    // true.
    return entry.compat && LoadedSdlPatch() >= entry.compatFrom;
}

bool HasQuirk(Quirk quirk)
{
    // With onX11 false, the rows marked x11Only (TakesDisplayDepth and ScalesWindow) come out
    // false here on either library.
    return HasQuirk(quirk, CurrentSdlRuntime(), false);
}

bool FindQuirk(const std::string& name, Quirk& quirk)
{
    for (const QuirkEntry& entry : QUIRKS) {
        // The match is exact, case and hyphens included. Without a match `quirk` keeps what the
        // caller had in it.
        if (name == entry.name) {
            quirk = entry.quirk;
            return true;
        }
    }
    return false;
}
