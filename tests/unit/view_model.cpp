/*
 * Works out in plain pixel arrays what the window should show and compares that with the real
 * screen. ReadWindow and ReadPicture copy SDL surfaces into such arrays, ExpectRefresh changes a
 * Window in place from the pictures and the pad's flags, and Differences holds the result against
 * the screen.
 */
#include "view_model.h"

#include <sstream>

#include "picture_access.h"

namespace {

void DrawKeyed(Window& window, const RgbaPicture& picture, int srcX, int srcY, int width, int height, int dstX,
               int dstY)
{
    for (int ly = 0; ly < height; ++ly) {
        for (int lx = 0; lx < width; ++lx) {
            const int sx = srcX + lx, sy = srcY + ly, dx = dstX + lx, dy = dstY + ly;
            if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height)
                continue;
            // The button box at {74, -5} starts above the window: for a bullseye drawn there, rows
            // 0 to 4 are dropped and row 5 lands on window row 0.
            if (dx < 0 || dy < 0 || dx >= windowWidth || dy >= windowHeight)
                continue;
            const Rgb colour = Get(picture, sx, sy);
            if (colour != magenta)
                window.At(dx, dy) = colour;
        }
    }
}

}  // namespace

Window ReadWindow(SDL_Surface* screen)
{
    Window window;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            window.At(x, y) = PixelAt(screen, x, y);
    return window;
}

RgbaPicture ReadPicture(SDL_Surface* surface)
{
    RgbaPicture picture = MakePicture(surface->w, surface->h, 0, 0, 0);
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            Put(picture, x, y, PixelAt(surface, x, y));
    return picture;
}

void ExpectRefresh(Window& window, const ViewPictures& pictures, const PadState& state)
{
    // Boxes overlap: the arrow box at {58, 11} reaches x 81, the button box at {74, -5} starts at
    // x 74 and reaches y 18. Both sets are therefore restored before anything is drawn, or a
    // restore would wipe part of a drawn arrow or bullseye.
    for (const auto& corner : arrowCorners)
        DrawKeyed(window, pictures.pad, corner[0], corner[1], 24, 24, corner[0], corner[1]);
    for (const auto& corner : buttonCorners)
        DrawKeyed(window, pictures.pad, corner[0], corner[1], 24, 24, corner[0], corner[1]);
    for (int dir = 0; dir < DIR_COUNT; ++dir) {
        if (state.direction[dir] != 0)
            DrawKeyed(window, pictures.arrows, sheetCells[dir][0], sheetCells[dir][1], 24, 24, arrowCorners[dir][0],
                      arrowCorners[dir][1]);
    }
    for (int button = 0; button < PAD_BUTTONS; ++button) {
        if (state.button[button] != 0)
            DrawKeyed(window, pictures.bullseye, 0, 0, pictures.bullseye.width, pictures.bullseye.height,
                      buttonCorners[button][0], buttonCorners[button][1]);
    }
}

std::string Differences(SDL_Surface* screen, Window& expected)
{
    std::ostringstream report;
    int count = 0;
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const Rgb seen = PixelAt(screen, x, y);
            if (seen == expected.At(x, y))
                continue;
            // Counting goes on past five, so the total is exact while the text stays short.
            if (++count <= 5)
                report << " (" << x << ", " << y << ") is " << seen << " not " << expected.At(x, y) << ";";
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ:" + report.str();
}
