/*
 * Keeps RGBA pixels in one flat byte vector, reaches single pixels through one shared offset
 * formula, and compares two pictures by colour. A comparison yields a summary, which a separate
 * step turns into text. That step rereads both pictures at the recorded position, so it needs the
 * same unchanged pair that was compared.
 */
#include "picture.h"

#include <algorithm>
#include <sstream>

namespace {

// x and y must lie inside the picture: x equal to the width would give the first pixel of the next
// row. The cast comes first so the product is formed in size_t, not int. With width 10, pixel (3,
// 2) starts at byte (2 * 10 + 3) * 4 = 92.
std::size_t Offset(const RgbaPicture& picture, int x, int y)
{
    return (static_cast<std::size_t>(y) * picture.width + x) * 4;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    // Without the int casts the stream would print the bytes as characters.
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

RgbaPicture MakePicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    RgbaPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = r;
        picture.pixels[i + 1] = g;
        picture.pixels[i + 2] = b;
        picture.pixels[i + 3] = a;
    }
    return picture;
}

Rgb ColourAt(const RgbaPicture& picture, int x, int y)
{
    const std::uint8_t* at = &picture.pixels[Offset(picture, x, y)];
    return {at[0], at[1], at[2]};
}

void SetColour(RgbaPicture& picture, int x, int y, Rgb colour)
{
    std::uint8_t* at = &picture.pixels[Offset(picture, x, y)];
    at[0] = colour.r;
    at[1] = colour.g;
    at[2] = colour.b;
}

PictureDiff ComparePictures(const RgbaPicture& expected, const RgbaPicture& actual)
{
    PictureDiff diff;
    if (expected.width != actual.width || expected.height != actual.height) {
        diff.sizeDiffers = true;
        diff.count = -1;
        return diff;
    }
    // Start one past the last column and row, so the first differing pixel pulls both down; right
    // and bottom start at -1 for the same reason.
    diff.left = expected.width;
    diff.top = expected.height;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (ColourAt(expected, x, y) == ColourAt(actual, x, y))
                continue;
            // The test sees the count before the increment, so later differences leave firstX and
            // firstY alone.
            if (diff.count++ == 0) {
                diff.firstX = x;
                diff.firstY = y;
            }
            diff.left = std::min(diff.left, x);
            diff.top = std::min(diff.top, y);
            diff.right = std::max(diff.right, x);
            diff.bottom = std::max(diff.bottom, y);
        }
    }
    // With no difference the starting values are still in place; zeroing them leaves the empty box
    // 0..-1.
    if (diff.count == 0) {
        diff.left = 0;
        diff.top = 0;
    }
    return diff;
}

std::string DescribeDiff(const RgbaPicture& expected, const RgbaPicture& actual, const PictureDiff& diff)
{
    std::ostringstream text;
    if (diff.sizeDiffers) {
        text << "size " << actual.width << "x" << actual.height << " instead of " << expected.width << "x"
             << expected.height;
    } else if (diff.count > 0) {
        text << diff.count << " pixels differ within x " << diff.left << ".." << diff.right << ", y " << diff.top
             << ".." << diff.bottom << "; first at (" << diff.firstX << ", " << diff.firstY
             << "): " << ColourAt(actual, diff.firstX, diff.firstY) << " instead of "
             << ColourAt(expected, diff.firstX, diff.firstY);
    }
    return text.str();
}
