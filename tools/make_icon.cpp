// Makes the desktop icons from the pad picture: the pad without the plain
// backdrop around it (the colour of the top-left corner, reached from the
// edges; magenta is transparent too), scaled down by area averaging and
// centred in a square. Usage: make_icon <pad picture> <output folder> <size>...
// writes <output folder>/padwatch-<size>.png for every size.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// Averages the source pixels each icon pixel covers, weighting colour by alpha
// so transparent pixels leave no tint at the edges.
RgbaPicture MakeIcon(const RgbaPicture& source, const Box& box, int size)
{
    const int margin = size / 16;
    const int boxWidth = box.right - box.left;
    const int boxHeight = box.bottom - box.top;
    const double scale = static_cast<double>(size - 2 * margin) / std::max(boxWidth, boxHeight);
    const double offsetX = (size - boxWidth * scale) / 2;
    const double offsetY = (size - boxHeight * scale) / 2;

    RgbaPicture icon = MakePicture(size, size, 0, 0, 0, 0);
    for (int y = 0; y < size; ++y) {
        const double y0 = std::max(0.0, (y - offsetY) / scale);
        const double y1 = std::min<double>(boxHeight, (y + 1 - offsetY) / scale);
        for (int x = 0; x < size; ++x) {
            const double x0 = std::max(0.0, (x - offsetX) / scale);
            const double x1 = std::min<double>(boxWidth, (x + 1 - offsetX) / scale);
            double sum[4] = {0, 0, 0, 0};
            for (int sy = static_cast<int>(y0); sy < y1; ++sy) {
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < x1; ++sx) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    const std::uint8_t* pixel =
                        &source.pixels[(static_cast<std::size_t>(sy + box.top) * source.width + sx + box.left) * 4];
                    const double weight = wx * wy * pixel[3] / 255.0;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += pixel[c] * weight;
                    sum[3] += weight;
                }
            }
            if (sum[3] <= 0)
                continue;
            std::uint8_t* out = &icon.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(std::lround(sum[c] / sum[3]));
            // sum[3] counts opaque source pixels; a whole icon pixel covers 1 / scale^2 of them.
            out[3] = static_cast<std::uint8_t>(std::lround(std::min(1.0, sum[3] * scale * scale) * 255));
        }
    }
    return icon;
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
        if (!WritePng(path, MakeIcon(pad, box, static_cast<int>(size)), true)) {
            std::fprintf(stderr, "make_icon: can't write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
