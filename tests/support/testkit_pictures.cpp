#include "testkit.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

namespace {

constexpr int WINDOW_WIDTH = 293;
constexpr int WINDOW_HEIGHT = 196;
constexpr int MARKER_HALF = 12;
constexpr int MARKER_SIZE = 24;

// Marker centres in window pixels: arrows up, right, down, left; then buttons 0 to 5.
constexpr int ARROW_X[4] = {70, 89, 69, 49};
constexpr int ARROW_Y[4] = {23, 40, 57, 41};
constexpr int ARROW_CELL_X[4] = {0, 24, 24, 0};
constexpr int ARROW_CELL_Y[4] = {0, 0, 24, 24};
constexpr int BUTTON_X[6] = {223, 242, 203, 222, 86, 208};
constexpr int BUTTON_Y[6] = {63, 47, 47, 30, 7, 7};

bool IsKey(const std::uint8_t* p)
{
    return p[0] == 255 && p[1] == 0 && p[2] == 255;
}

// Copies a w x h part of `from` at (sx, sy) to `to` at (dx, dy), skipping magenta and
// anything outside either picture.
void KeyedBlit(const RgbImage& from, int sx, int sy, int w, int h, RgbImage& to, int dx, int dy)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int fx = sx + x;
            const int fy = sy + y;
            const int tx = dx + x;
            const int ty = dy + y;
            if (fx < 0 || fy < 0 || fx >= from.width || fy >= from.height || tx < 0 || ty < 0 ||
                tx >= to.width || ty >= to.height)
                continue;
            const std::uint8_t* p = &from.rgb[(static_cast<std::size_t>(fy) * from.width + fx) * 3];
            if (IsKey(p))
                continue;
            std::uint8_t* q = &to.rgb[(static_cast<std::size_t>(ty) * to.width + tx) * 3];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    }
}

}  // namespace

bool ReadRgbPicture(const std::string& path, RgbImage& image)
{
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr)
        return false;
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    image.width = surface->w;
    image.height = surface->h;
    image.rgb.assign(static_cast<std::size_t>(surface->w) * surface->h * 3, 0);
    const int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            const Uint8* p = row + x * bytes;
            Uint32 pixel = 0;
            switch (bytes) {
            case 1: pixel = p[0]; break;
            case 2: {
                Uint16 value;
                std::memcpy(&value, p, sizeof value);
                pixel = value;
                break;
            }
            case 3:
                pixel = SDL_BYTEORDER == SDL_LIL_ENDIAN ? static_cast<Uint32>(p[0] | p[1] << 8 | p[2] << 16)
                                                        : static_cast<Uint32>(p[2] | p[1] << 8 | p[0] << 16);
                break;
            default: std::memcpy(&pixel, p, sizeof pixel); break;
            }
            std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(y) * surface->w + x) * 3];
            SDL_GetRGB(pixel, surface->format, &out[0], &out[1], &out[2]);
        }
    }
    if (locked)
        SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

bool ComposeExpectedView(const ViewFlags& flags, RgbImage& view, const std::string& pictureDir)
{
    RgbImage pad;
    RgbImage arrows;
    RgbImage bullseye;
    if (!ReadRgbPicture(pictureDir + "/dorvane.png", pad) || !ReadRgbPicture(pictureDir + "/arrowed.png", arrows) ||
        !ReadRgbPicture(pictureDir + "/bullseye.png", bullseye))
        return false;
    view.width = WINDOW_WIDTH;
    view.height = WINDOW_HEIGHT;
    view.rgb.assign(static_cast<std::size_t>(WINDOW_WIDTH) * WINDOW_HEIGHT * 3, 0);
    KeyedBlit(pad, 0, 0, pad.width, pad.height, view, 0, 0);
    for (int d = 0; d < 4; ++d)
        if (flags.direction[d])
            KeyedBlit(arrows, ARROW_CELL_X[d], ARROW_CELL_Y[d], MARKER_SIZE, MARKER_SIZE, view,
                      ARROW_X[d] - MARKER_HALF, ARROW_Y[d] - MARKER_HALF);
    for (int b = 0; b < 6; ++b)
        if (flags.button[b])
            KeyedBlit(bullseye, 0, 0, bullseye.width, bullseye.height, view, BUTTON_X[b] - MARKER_HALF,
                      BUTTON_Y[b] - MARKER_HALF);
    return true;
}

PictureDiff ComparePictures(const RgbImage& expected, const RgbImage& actual)
{
    PictureDiff diff;
    if (expected.width != actual.width || expected.height != actual.height) {
        diff.sizeDiffers = true;
        diff.count = -1;
        return diff;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * expected.width + x) * 3;
            if (expected.rgb[at] == actual.rgb[at] && expected.rgb[at + 1] == actual.rgb[at + 1] &&
                expected.rgb[at + 2] == actual.rgb[at + 2])
                continue;
            if (diff.count++ == 0) {
                diff.firstX = x;
                diff.firstY = y;
            }
        }
    }
    return diff;
}
