/*
 * Turns the bytes of an X window dump into an RGBA picture. The header is read into an array of
 * 32-bit words, and these are checked one after another before the picture is touched, so a
 * rejected dump leaves the caller's picture as it was. Each pixel is then assembled into an
 * integer in the dump's byte order and split by the three colour masks. The first failed check
 * sets the error text and ends the decoding.
 */
#include "xwd_image.h"

#include <cstddef>

namespace {

// Field positions in the header, which xwd always writes most significant byte first.
enum XwdField {
    // Values count 32-bit words from 0, so the order must match the header: FIELD_PIXMAP_WIDTH is
    // 4 and is read from byte 16.
    FIELD_HEADER_SIZE,
    FIELD_FILE_VERSION,
    FIELD_PIXMAP_FORMAT,
    FIELD_PIXMAP_DEPTH,
    FIELD_PIXMAP_WIDTH,
    FIELD_PIXMAP_HEIGHT,
    FIELD_XOFFSET,
    FIELD_BYTE_ORDER,
    FIELD_BITMAP_UNIT,
    FIELD_BITMAP_BIT_ORDER,
    FIELD_BITMAP_PAD,
    FIELD_BITS_PER_PIXEL,
    FIELD_BYTES_PER_LINE,
    FIELD_VISUAL_CLASS,
    FIELD_RED_MASK,
    FIELD_GREEN_MASK,
    FIELD_BLUE_MASK,
    FIELD_BITS_PER_RGB,
    FIELD_COLORMAP_ENTRIES,
    FIELD_NCOLORS,
    // Set by hand because the words after FIELD_NCOLORS, 20 to 24, have no names here; the whole
    // header is 25 * 4 = 100 bytes.
    XWD_FIELD_COUNT = 25,
};

constexpr std::uint32_t XWD_VERSION = 7;
constexpr std::uint32_t Z_PIXMAP = 2;
constexpr std::uint32_t MSB_FIRST = 1;
constexpr std::uint32_t TRUE_COLOR = 4;
constexpr std::uint32_t DIRECT_COLOR = 5;
constexpr std::size_t COLOR_ENTRY_SIZE = 12;

std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    // Widening first matters: a byte promotes to int, and shifting a high one by 24 could overflow
    // it.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// One colour channel of a pixel, widened or narrowed to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // The mask must have a bit set or the loop would not end properly; DecodeXwd rejects zero
    // masks beforehand. For mask 0x3FF00000 the shift is 20 and the maximum 1023, so a value of
    // 512 becomes 512 * 255 / 1023 = 127.
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const std::uint32_t maximum = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>(maximum == 255 ? value : value * 255 / maximum);
}

bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

}  // namespace

bool DecodeXwd(const std::vector<std::uint8_t>& bytes, RgbaPicture& picture, std::string& error)
{
    if (bytes.size() < XWD_FIELD_COUNT * 4)
        return Fail(error, "shorter than an xwd header");
    std::uint32_t field[XWD_FIELD_COUNT];
    for (int i = 0; i < XWD_FIELD_COUNT; ++i)
        field[i] = ReadBigEndian32(bytes.data() + 4 * i);

    if (field[FIELD_FILE_VERSION] != XWD_VERSION)
        return Fail(error, "xwd version " + std::to_string(field[FIELD_FILE_VERSION]));
    if (field[FIELD_PIXMAP_FORMAT] != Z_PIXMAP)
        return Fail(error, "not a ZPixmap dump");
    const std::uint32_t bitsPerPixel = field[FIELD_BITS_PER_PIXEL];
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return Fail(error, std::to_string(bitsPerPixel) + " bits per pixel");
    if (field[FIELD_VISUAL_CLASS] != TRUE_COLOR && field[FIELD_VISUAL_CLASS] != DIRECT_COLOR)
        return Fail(error, "visual class " + std::to_string(field[FIELD_VISUAL_CLASS]));
    if (field[FIELD_RED_MASK] == 0 || field[FIELD_GREEN_MASK] == 0 || field[FIELD_BLUE_MASK] == 0)
        return Fail(error, "empty colour mask");

    const std::uint32_t width = field[FIELD_PIXMAP_WIDTH];
    const std::uint32_t height = field[FIELD_PIXMAP_HEIGHT];
    const std::uint32_t bytesPerLine = field[FIELD_BYTES_PER_LINE];
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
    // The limit holds the picture to 16384 * 16384 * 4 bytes, 1 GiB, and lets both sizes fit an
    // int.
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return Fail(error, "implausible size");
    // Rows may be padded but not short: 5 pixels of 24 bits need 15 bytes, so 16 per line passes
    // and 12 fails.
    if (static_cast<std::uint64_t>(width) * bytesPerPixel > bytesPerLine)
        return Fail(error, "rows shorter than the width");

    // Pixels follow the header and the colour table. A header size of 108 with 256 colours puts
    // them at 108 + 256 * 12 = 3180. The sums are 64-bit so that large header values can't wrap
    // past the check.
    const std::uint64_t dataStart =
        static_cast<std::uint64_t>(field[FIELD_HEADER_SIZE]) + std::uint64_t{field[FIELD_NCOLORS]} * COLOR_ENTRY_SIZE;
    const std::uint64_t dataSize = std::uint64_t{bytesPerLine} * height;
    if (field[FIELD_HEADER_SIZE] < XWD_FIELD_COUNT * 4 || dataStart + dataSize > bytes.size())
        return Fail(error, "truncated pixel data");

    const bool msbFirst = field[FIELD_BYTE_ORDER] == MSB_FIRST;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // Filling with 255 makes the picture opaque, since the loop writes only the three colour
    // bytes.
    picture.pixels.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + dataStart + std::uint64_t{y} * bytesPerLine;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + std::size_t{x} * bytesPerPixel;
            std::uint32_t pixel = 0;
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
                // Picks bytes from most to least significant. In a 24-bit dump with the low byte
                // first, 0x10 0x20 0x30 is taken as index 2, 1, 0 and gives 0x302010.
                const std::uint32_t index = msbFirst ? b : bytesPerPixel - 1 - b;
                pixel = (pixel << 8) | p[index];
            }
            std::uint8_t* out = &picture.pixels[(std::size_t{y} * width + x) * 4];
            out[0] = Channel(pixel, field[FIELD_RED_MASK]);
            out[1] = Channel(pixel, field[FIELD_GREEN_MASK]);
            out[2] = Channel(pixel, field[FIELD_BLUE_MASK]);
        }
    }
    return true;
}
