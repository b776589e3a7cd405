#include "image_set.h"

#include <SDL_image.h>

const char* const imageFiles[IMAGE_COUNT + 1] = {"dorvane.png", "arrowed.png", "bullseye.png", nullptr};
SDL_Surface* images[IMAGE_COUNT] = {};

namespace {

constexpr Uint8 KEY_RED = 255;
constexpr Uint8 KEY_GREEN = 0;
constexpr Uint8 KEY_BLUE = 255;

int AbandonImageSet(SDL_Surface** slots, int loaded)
{
    for (int i = 0; i < loaded; ++i) {
        SDL_FreeSurface(slots[i]);
        slots[i] = nullptr;
    }
    return -1;
}

}  // namespace

int LoadImageSet(const char* const* files, SDL_Surface** slots)
{
    if (files == nullptr || slots == nullptr)
        return -1;

    int count = 0;
    while (files[count] != nullptr)
        slots[count++] = nullptr;

    for (int loaded = 0; loaded < count; ++loaded) {
        SDL_Surface* picture = IMG_Load(files[loaded]);
        if (picture == nullptr)
            return AbandonImageSet(slots, loaded);

        // SDL_DisplayFormat fails without a video mode or memory; the slot stays null.
        slots[loaded] = SDL_DisplayFormat(picture);
        SDL_FreeSurface(picture);
        if (slots[loaded] == nullptr)
            return AbandonImageSet(slots, loaded);

        SDL_SetColorKey(slots[loaded], SDL_SRCCOLORKEY,
                        SDL_MapRGB(slots[loaded]->format, KEY_RED, KEY_GREEN, KEY_BLUE));
    }
    return 0;
}

void FreeImageSet(const char* const* files, SDL_Surface** slots)
{
    for (int i = 0; files[i] != nullptr; ++i) {
        if (slots[i] != nullptr)
            SDL_FreeSurface(slots[i]);
    }
}
