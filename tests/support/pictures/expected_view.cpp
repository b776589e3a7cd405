/*
 * Paints the expected window in memory from the pad, arrow and bullseye pictures.
 * ComposeExpectedView reads the three files, ComposeView lays the pad on black, and DrawFrame then
 * restores the marker boxes and adds the lit markers. Markers, pad and restored boxes all pass
 * through KeyedBlit, so clipping and the key colour work alike for each. Nothing is kept between
 * calls except the window the caller holds.
 */
#include "expected_view.h"

#include "image_set.h"
#include "picture_read.h"

namespace {

// Copies a w x h part of `from` at (sx, sy) to `to` at (dx, dy), skipping the key colour and
// anything outside either picture.
void KeyedBlit(const RgbaPicture& from, int sx, int sy, int w, int h, RgbaPicture& to, int dx, int dy)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int fx = sx + x;
            const int fy = sy + y;
            const int tx = dx + x;
            const int ty = dy + y;
            // Each pixel is tested against both pictures, so a box that hangs over an edge loses
            // just the part outside.
            if (fx < 0 || fy < 0 || fx >= from.width || fy >= from.height || tx < 0 || ty < 0 || tx >= to.width ||
                ty >= to.height)
                continue;
            const Rgb colour = ColourAt(from, fx, fy);
            if (colour != KEY_COLOUR)
                SetColour(to, tx, ty, colour);
        }
    }
}

void RestoreBox(RgbaPicture& window, const RgbaPicture& pad, int spotX, int spotY)
{
    // The same corner serves as source and target, which holds because the pad is drawn at the
    // window's origin.
    const int x = spotX - MARKER_CELL_HALF;
    const int y = spotY - MARKER_CELL_HALF;
    KeyedBlit(pad, x, y, MARKER_CELL, MARKER_CELL, window, x, y);
}

}  // namespace

bool ReadViewPictures(const std::string& dir, ViewPictures& pictures)
{
    return ReadPicture(dir + "/" + imageFiles[IMAGE_PAD], pictures.pad) &&
           ReadPicture(dir + "/" + imageFiles[IMAGE_ARROWS], pictures.arrows) &&
           ReadPicture(dir + "/" + imageFiles[IMAGE_BULLSEYE], pictures.bullseye);
}

void DrawFrame(RgbaPicture& window, const ViewPictures& pictures, const ViewFlags& flags)
{
    for (int d = 0; d < 4; ++d)
        RestoreBox(window, pictures.pad, ARROW_SPOT_X[d], ARROW_SPOT_Y[d]);
    for (int b = 0; b < 6; ++b)
        RestoreBox(window, pictures.pad, BUTTON_SPOT_X[b], BUTTON_SPOT_Y[b]);
    // Markers wait until every box is restored; otherwise restoring one box could wipe a marker
    // already drawn in an overlapping neighbour.
    for (int d = 0; d < 4; ++d)
        if (flags.direction[d])
            KeyedBlit(pictures.arrows, ARROW_CELL_X[d], ARROW_CELL_Y[d], MARKER_CELL, MARKER_CELL, window,
                      ARROW_SPOT_X[d] - MARKER_CELL_HALF, ARROW_SPOT_Y[d] - MARKER_CELL_HALF);
    for (int b = 0; b < 6; ++b)
        if (flags.button[b])
            KeyedBlit(pictures.bullseye, 0, 0, pictures.bullseye.width, pictures.bullseye.height, window,
                      BUTTON_SPOT_X[b] - MARKER_CELL_HALF, BUTTON_SPOT_Y[b] - MARKER_CELL_HALF);
}

RgbaPicture ComposeView(const ViewPictures& pictures, const ViewFlags& flags)
{
    RgbaPicture window = MakePicture(PAD_WIDTH, PAD_HEIGHT, 0, 0, 0);
    KeyedBlit(pictures.pad, 0, 0, pictures.pad.width, pictures.pad.height, window, 0, 0);
    DrawFrame(window, pictures, flags);
    return window;
}

ViewFlags EveryMarkOn()
{
    ViewFlags every;
    for (bool& direction : every.direction)
        direction = true;
    for (bool& button : every.button)
        button = true;
    return every;
}

bool ComposeExpectedView(const ViewFlags& flags, RgbaPicture& view, const std::string& pictureDir)
{
    ViewPictures pictures;
    // A failed read leaves the view as the caller passed it.
    if (!ReadViewPictures(pictureDir, pictures))
        return false;
    view = ComposeView(pictures, flags);
    return true;
}

RgbaPicture ScaleView(const RgbaPicture& view, int scale)
{
    RgbaPicture scaled = MakePicture(view.width * scale, view.height * scale, 0, 0, 0);
    for (int y = 0; y < scaled.height; ++y) {
        // Integer division repeats the source pixels: at scale 2, columns 0 and 1 both read view
        // column 0, and 2 and 3 read column 1.
        for (int x = 0; x < scaled.width; ++x)
            SetColour(scaled, x, y, ColourAt(view, x / scale, y / scale));
    }
    return scaled;
}
