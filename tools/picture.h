#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

inline bool operator==(Rgb a, Rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(Rgb a, Rgb b)
{
    return !(a == b);
}
std::ostream& operator<<(std::ostream& out, Rgb c);

// The colour the program keys out of its pictures.
constexpr Rgb KEY_COLOUR = {255, 0, 255};

// A picture in memory: width * height pixels, each R, G, B, A bytes, row by row.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

RgbaPicture MakePicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
Rgb ColourAt(const RgbaPicture& picture, int x, int y);
void SetColour(RgbaPicture& picture, int x, int y, Rgb colour);  // alpha stays

// Where two pictures differ in colour; alpha is not compared.
struct PictureDiff {
    bool sizeDiffers = false;
    long count = 0;   // -1 when the sizes differ
    int firstX = -1;  // the first differing pixel, row by row
    int firstY = -1;
    int left = 0;  // the box holding every differing pixel, edges included
    int top = 0;
    int right = -1;
    int bottom = -1;
};

PictureDiff ComparePictures(const RgbaPicture& expected, const RgbaPicture& actual);
// "" when the pictures match, else the count, the box and the first pixel's two colours.
std::string DescribeDiff(const RgbaPicture& expected, const RgbaPicture& actual, const PictureDiff& diff);
