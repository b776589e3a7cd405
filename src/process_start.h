#pragma once

// Opens any of descriptors 0, 1 and 2 that is closed on /dev/null, so no file or
// socket a library opens later can take its number and receive the report.
void OpenStandardStreams();

// SDL settings the program runs best with, each set only where the user has not
// set it (a value the user set, even an empty one, wins). Call before SDL_Init.
void SetSdlDefaults();
