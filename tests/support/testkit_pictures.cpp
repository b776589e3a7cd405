/*
 * Builds the picture a pad test window should show for a given set of pressed directions and
 * buttons, and compares two pictures pixel by pixel. ComposeExpectedView loads the pad, arrow and
 * marker pictures through ReadRgbPicture, then lays them on a black view with KeyedBlit in that
 * order, so later pieces cover earlier ones. ComparePictures takes two tightly packed RGB
 * pictures, three bytes a pixel and no row padding, and reports how many pixels differ and where
 * the first one is.
 */
#include "testkit.h"

#include "picture_read.h"

namespace {

constexpr int WINDOW_WIDTH = 293;
constexpr int WINDOW_HEIGHT = 196;
// Half of MARKER_SIZE: taken from a centre it gives the top left corner of a 24-pixel marker.
constexpr int MARKER_HALF = 12;
constexpr int MARKER_SIZE = 24;

// Marker centres in window pixels: arrows up, right, down, left; then buttons 0 to 5.
constexpr int ARROW_X[4] = {70, 89, 69, 49};
constexpr int ARROW_Y[4] = {23, 40, 57, 41};
// The arrow sheet is a 2 x 2 grid of 24-pixel cells, read clockwise from the top left: right (d =
// 1) is the cell at (24, 0), drawn at (89 - 12, 40 - 12) = (77, 28).
constexpr int ARROW_CELL_X[4] = {0, 24, 24, 0};
constexpr int ARROW_CELL_Y[4] = {0, 0, 24, 24};
constexpr int BUTTON_X[6] = {223, 242, 203, 222, 86, 208};
constexpr int BUTTON_Y[6] = {63, 47, 47, 30, 7, 7};

// Only exact magenta counts; a pixel one step off, say 254, 0, 255, is copied.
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
    RgbaPicture picture;
    if (!ReadPicture(path, picture))
        return false;
    image.width = picture.width;
    image.height = picture.height;
    image.rgb.clear();
    image.rgb.reserve(picture.pixels.size() / 4 * 3);
    // The fourth byte of each pixel, alpha, is dropped without blending.
    for (std::size_t at = 0; at < picture.pixels.size(); at += 4)
        image.rgb.insert(image.rgb.end(), &picture.pixels[at], &picture.pixels[at] + 3);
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
    // Starts all black, so magenta parts of the pad picture stay black in the view.
    view.rgb.assign(static_cast<std::size_t>(WINDOW_WIDTH) * WINDOW_HEIGHT * 3, 0);
    KeyedBlit(pad, 0, 0, pad.width, pad.height, view, 0, 0);
    for (int d = 0; d < 4; ++d)
        if (flags.direction[d])
            KeyedBlit(arrows, ARROW_CELL_X[d], ARROW_CELL_Y[d], MARKER_SIZE, MARKER_SIZE, view,
                      ARROW_X[d] - MARKER_HALF, ARROW_Y[d] - MARKER_HALF);
    // Buttons 4 and 5 have their centre at y = 7, so their markers start at y = -5 and KeyedBlit
    // cuts off the top five rows.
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
        // With unequal sizes no pixels are compared; -1 can't be mistaken for a count of differing
        // pixels.
        diff.count = -1;
        return diff;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * expected.width + x) * 3;
            if (expected.rgb[at] == actual.rgb[at] && expected.rgb[at + 1] == actual.rgb[at + 1] &&
                expected.rgb[at + 2] == actual.rgb[at + 2])
                continue;
            // Rows are walked top to bottom, left to right, so the first position kept is the
            // topmost difference, leftmost in its row.
            if (diff.count++ == 0) {
                diff.firstX = x;
                diff.firstY = y;
            }
        }
    }
    return diff;
}
