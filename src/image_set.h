#pragma once

#include <SDL.h>

#include "export.h"

// Slots of the program's own picture set, in the order of imageFiles.
enum ImageSlot { IMAGE_PAD = 0, IMAGE_ARROWS = 1, IMAGE_BULLSEYE = 2, IMAGE_COUNT = 3 };

// Null-terminated; names are relative, so they are looked up in the working directory.
extern const char* const imageFiles[IMAGE_COUNT + 1];
extern SDL_Surface* images[IMAGE_COUNT];

// Loads every file of the null-terminated list into the slot of the same index,
// converted to the display format with pure magenta as colour key. Needs a video
// mode. Returns 0, or -1 (null argument, or a file that can't be loaded or
// converted) with every slot of the list null and nothing left allocated.
PADWATCH_EXPORT int LoadImageSet(const char* const* files, SDL_Surface** slots);

// Frees every non-null slot of the list; the slots keep their stale pointers.
PADWATCH_EXPORT void FreeImageSet(const char* const* files, SDL_Surface** slots);
