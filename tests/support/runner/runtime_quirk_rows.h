// Every outcome that depends on which SDL 1.2 the program runs on, one row each, read by
// runtime_quirks.h (the Quirk enum) and runtime_quirks.cpp (the table), so an enum value can't lack
// its row. No include guard: it is included once per use, with QUIRK defined.
//
// QUIRK(id, scenario name, shown by, x11 only, first sdl12-compat 1.2.x, why the libraries part)
//   shown by:   Compat (sdl12-compat over any SDL2), Sdl3 (sdl12-compat over sdl2-compat over
//               SDL3 only) or Classic (classic SDL 1.2); never both kinds
//   x11 only:   shows under SDL's x11 video driver only, never under the dummy one
//   first 1.2.x: the first sdl12-compat release that shows it (0: every one); Compat and Sdl3 rows only

// blanks squeezed, known pads renamed, a repeated maker word dropped
QUIRK(TidiesPadNames, "tidies-pad-names", Compat, false, 0,
      "SDL2 squeezes runs of blanks, renames the pads it knows and drops a repeated maker word; "
      "classic SDL 1.2 passes the kernel's name on unchanged")
// an unplugged pad's held buttons come up
QUIRK(ReleasesHeldButtonsOnUnplug, "releases-held-buttons-on-unplug", Compat, false, 0,
      "SDL2 sends the release of what was held when the device goes; classic ignores the unplug")
// a pad gone since start still opens, with its old counts
QUIRK(OpensUnpluggedPads, "opens-unplugged-pads", Compat, false, 0,
      "sdl12-compat keeps the joystick list of start-up, so a gone pad still opens with its old counts "
      "and sends nothing; classic's open of the gone device fails")
// SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=0 drops unfocused input
QUIRK(HonoursBackgroundEventsSetting, "honours-background-events-setting", Compat, false, 0,
      "SDL2 drops joystick input while the window lacks the focus when the user asks for it; classic "
      "SDL 1.2 has no such setting and always passes it on")
// the display surface has the display's 32 bits, not the 24 asked for
QUIRK(TakesDisplayDepth, "takes-display-depth", Classic, true, 0,
      "classic's x11 driver gives the display's 32 bits per pixel; sdl12-compat gives the 24 asked for")
// an axis's first change comes after an event at its old value
QUIRK(RepeatsOldAxisValueFirst, "repeats-old-axis-value-first", Compat, false, 0,
      "SDL2 precedes an axis's first change with an event at the value it held")
// the dummy driver refuses a nonsense SDL_WINDOWID
QUIRK(DummyVideoReadsWindowId, "dummy-video-reads-window-id", Compat, false, 0,
      "sdl12-compat checks SDL_WINDOWID under every driver; classic's dummy driver never reads it")
// an axis's flat is taken off only with SDL_LINUX_JOYSTICK_DEADZONES=1
QUIRK(HonoursFlatOnlyWhenAsked, "honours-flat-only-when-asked", Compat, false, 0,
      "SDL2 takes the flat off only with SDL_LINUX_JOYSTICK_DEADZONES=1; classic always does")
// the event queue takes 128 events before it drops (else 127)
QUIRK(QueueHolds128Events, "queue-holds-128-events", Compat, false, 0,
      "sdl12-compat's event queue holds 128 events, classic's 127 before it drops the rest")
// an "offscreen" video driver exists
QUIRK(HasOffscreenVideo, "has-offscreen-video", Compat, false, 0,
      "SDL2 has an offscreen video driver; classic SDL 1.2 has none")
// with 8 descriptors, SDL_Init itself fails
QUIRK(InitFailsOnFewDescriptors, "init-fails-on-few-descriptors", Classic, false, 0,
      "with 8 descriptors classic's SDL_Init itself fails; sdl12-compat's starts and finds no display")
// with no display to be had, SDL_Init itself fails
QUIRK(InitFailsWithoutADisplay, "init-fails-without-a-display", Sdl3, false, 0,
      "SDL3's SDL_Init of video fails when no video driver starts (a dead display, a refused cookie, no "
      "descriptor left for the connection); SDL2's starts, and the video mode is what fails")
// keys below BTN_MISC (KEY_MENU, ...) are joystick buttons
QUIRK(CountsLowKeysAsButtons, "counts-low-keys-as-buttons", Compat, false, 0,
      "SDL2's Linux driver takes keys below BTN_MISC as buttons too; classic SDL 1.2 only BTN_MISC and up")
// an axis's centre and flat edges worked out to the half unit
QUIRK(ScalesAxesToHalfUnits, "scales-axes-to-half-units", Compat, false, 0,
      "SDL2 scales an axis from its centre and flat edges to the half unit (127.5 for 0..255); classic "
      "SDL 1.2 rounds them down, so a value past the flat reads a little higher")
// SDL_QuitSubSystem + SDL_InitSubSystem of video keep the surface
QUIRK(KeepsVideoSurfaceOnVideoReinit, "keeps-video-surface-on-video-reinit", Compat, false, 68,
      "sdl12-compat 1.2.68 (Debian 13) keeps the video surface and its window when video is shut down "
      "and started again on its own; 1.2.60 (Debian 12) and classic SDL 1.2 drop them")
// SDL12COMPAT_WINDOW_SCALING shows the surface in a window k times its size
QUIRK(ScalesWindow, "scales-window", Compat, true, 0,
      "sdl12-compat shows the surface in a window SDL12COMPAT_WINDOW_SCALING times its size; classic "
      "SDL 1.2 can't scale and ignores the program's setting")
// SDL2 2.32 takes a buttons-only device for a joystick and an X, Y, Z one without keys for none,
// through udev and scanning alike
QUIRK(SortsPadsAlikeOnBothPaths, "sorts-pads-alike-on-both-paths", Compat, false, 68,
      "SDL2 2.32 (Debian 13, with sdl12-compat 1.2.68) opens a device with joystick buttons and no axes "
      "and none with only X, Y and Z, through udev or scanning; SDL2 2.26 (Debian 12, 1.2.60) follows "
      "udev's classes through udev and needs two axes and a button when scanning")
// a pad whose keys reach BTN_DIGI's pen keys is a tablet, no joystick
QUIRK(TakesPenKeysForATablet, "takes-pen-keys-for-a-tablet", Compat, false, 68,
      "SDL2 2.32 (Debian 13, with sdl12-compat 1.2.68) sorts a device with BTN_TOOL_PEN among its keys "
      "as a tablet on both paths and opens no joystick; SDL2 2.26 (Debian 12) and classic SDL 1.2 count "
      "all its buttons")
