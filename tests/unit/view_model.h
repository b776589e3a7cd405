#pragma once

#include <string>
#include <vector>

#include <SDL.h>

#include "pad_state.h"
#include "pixels.h"
#include "png_writer.h"

constexpr int windowWidth = 293;
constexpr int windowHeight = 196;

// Box corners in window pixels, and the arrow sheet's cell for each direction.
constexpr int arrowCorners[DIR_COUNT][2] = {{58, 11}, {77, 28}, {57, 45}, {37, 29}};
constexpr int sheetCells[DIR_COUNT][2] = {{0, 0}, {24, 0}, {24, 24}, {0, 24}};
constexpr int buttonCorners[PAD_BUTTONS][2] = {{211, 51}, {230, 35}, {191, 35}, {210, 18}, {74, -5}, {196, -5}};

struct ViewPictures {
    RgbaPicture pad, arrows, bullseye;
};

// What the window holds, pixel by pixel.
struct Window {
    std::vector<Rgb> pixels = std::vector<Rgb>(windowWidth * windowHeight);
    Rgb& At(int x, int y) { return pixels[y * windowWidth + x]; }
};

Window ReadWindow(SDL_Surface* screen);
RgbaPicture ReadPicture(SDL_Surface* surface);

// One frame as it should come out: the ten boxes restored from the pad picture,
// then the arrows and bullseyes of the set flags, magenta skipped everywhere.
void ExpectRefresh(Window& window, const ViewPictures& pictures, const PadState& state);

// "" when the screen matches, otherwise the count and the first few differences.
std::string Differences(SDL_Surface* screen, Window& expected);
