// Makes the desktop icons from the pad picture: the pad without the plain
// backdrop around it (the colour of the top-left corner, reached from the
// edges; magenta is transparent too), scaled down and centred in a square.
// Usage: make_icon <pad picture> <output folder> <size>... writes
// <output folder>/padwatch-<size>.png for every size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <stb_image_resize.h>

#include "picture_read.h"
#include "png_writer.h"

namespace {

constexpr int MIN_ICON_SIZE = 16;
constexpr int MAX_ICON_SIZE = 1024;

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};

bool IsMagenta(const std::uint8_t* pixel)
{
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255;
}

// Magenta is the pictures' transparent colour.
void ClearMagenta(RgbaPicture& picture)
{
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        if (IsMagenta(&picture.pixels[i]))
            picture.pixels[i + 3] = 0;
    }
}

// Clears the backdrop: pixels joined to the picture's edge through pixels
// near the corner's colour or lighter (the glow under the pad), but not
// darker (the pad's outline).
void ClearBackdrop(RgbaPicture& picture)
{
    constexpr int BACKDROP_DARKER = 4;
    constexpr int BACKDROP_LIGHTER = 26;
    const std::uint8_t backdrop[3] = {picture.pixels[0], picture.pixels[1], picture.pixels[2]};
    const int width = picture.width;
    const int height = picture.height;
    auto isBackdrop = [&](int x, int y) {
        const std::uint8_t* pixel = &picture.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        if (pixel[3] == 0)
            return false;  // cleared already
        for (int c = 0; c < 3; ++c) {
            const int difference = pixel[c] - backdrop[c];
            if (difference < -BACKDROP_DARKER || difference > BACKDROP_LIGHTER)
                return false;
        }
        return true;
    };
    std::vector<std::pair<int, int>> pending;
    auto clear = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height || !isBackdrop(x, y))
            return;
        picture.pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 0;
        pending.emplace_back(x, y);
    };
    for (int x = 0; x < width; ++x) {
        clear(x, 0);
        clear(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        clear(0, y);
        clear(width - 1, y);
    }
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        clear(x + 1, y);
        clear(x - 1, y);
        clear(x, y + 1);
        clear(x, y - 1);
    }
}

Box DrawnBox(const RgbaPicture& picture)
{
    Box box = {picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3] == 0)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    if (box.left >= box.right)
        return {0, 0, picture.width, picture.height};
    return box;
}

// The box scaled by area averaging (stb_image_resize's box filter, colour weighted by alpha
// so transparent pixels leave no tint at the edges) onto whole pixels, centred in the square
// but for a margin.
bool MakeIcon(const RgbaPicture& source, const Box& box, int size, RgbaPicture& icon)
{
    const int margin = size / 16;
    const int boxWidth = box.right - box.left;
    const int boxHeight = box.bottom - box.top;
    const double scale = static_cast<double>(size - 2 * margin) / std::max(boxWidth, boxHeight);
    const int width = std::max(1, static_cast<int>(std::lround(boxWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(boxHeight * scale)));

    icon = MakePicture(size, size, 0, 0, 0, 0);
    const int stride = size * 4;
    const std::uint8_t* from = &source.pixels[(static_cast<std::size_t>(box.top) * source.width + box.left) * 4];
    std::uint8_t* to = &icon.pixels[static_cast<std::size_t>((size - height) / 2) * stride +
                                    static_cast<std::size_t>((size - width) / 2) * 4];
    if (stbir_resize_uint8_generic(from, boxWidth, boxHeight, source.width * 4, to, width, height, stride, 4, 3, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr) == 0)
        return false;
    // Wholly transparent pixels keep no colour (stb gives them their sources' average).
    for (std::size_t i = 0; i < icon.pixels.size(); i += 4) {
        if (icon.pixels[i + 3] == 0)
            icon.pixels[i] = icon.pixels[i + 1] = icon.pixels[i + 2] = 0;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <pad picture> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    RgbaPicture pad;
    if (!ReadPicture(argv[1], pad)) {
        std::fprintf(stderr, "make_icon: can't read %s\n", argv[1]);
        return 1;
    }
    ClearMagenta(pad);
    ClearBackdrop(pad);
    const Box box = DrawnBox(pad);
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < MIN_ICON_SIZE || size > MAX_ICON_SIZE) {
            std::fprintf(stderr, "make_icon: bad size %s\n", argv[i]);
            return 2;
        }
        const std::string path = std::string(argv[2]) + "/padwatch-" + argv[i] + ".png";
        RgbaPicture icon;
        if (!MakeIcon(pad, box, static_cast<int>(size), icon) || !WritePng(path, icon, true)) {
            std::fprintf(stderr, "make_icon: can't write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
