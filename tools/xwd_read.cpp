/*
 * Reads a whole X window dump into memory, checks its header and converts the pixels to RGBA.
 * Unsupported formats, sizes out of range and files too short for their pixels all end in a plain
 * false, before the picture is replaced. The conversion builds each pixel from its bytes and
 * scales the bits under each colour mask.
 */
#include "xwd_read.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::uint32_t XWD_VERSION = 7;
constexpr std::uint32_t Z_PIXMAP = 2;
constexpr std::size_t HEADER_WORDS = 25;
constexpr std::size_t COLOR_ENTRY_BYTES = 12;

// Header word indices.
enum : std::size_t {
    // Only the words this reader uses are named, hence the gaps; multiply by 4 for the byte
    // offset.
    AT_HEADER_SIZE = 0, AT_FILE_VERSION = 1, AT_PIXMAP_FORMAT = 2, AT_PIXMAP_WIDTH = 4, AT_PIXMAP_HEIGHT = 5,
    AT_BYTE_ORDER = 7, AT_BITS_PER_PIXEL = 11, AT_BYTES_PER_LINE = 12, AT_RED_MASK = 14, AT_GREEN_MASK = 15,
    AT_BLUE_MASK = 16, AT_COLOR_COUNT = 19
};

std::uint32_t BigEndian32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// Scales the bits under mask to 0..255.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // A channel without a mask reads as 0. Past this point a set bit is certain, which the loop
    // needs to stop and the division needs for a nonzero max.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const std::uint32_t max = mask >> shift;
    // For mask 0x00FF0000 and pixel 0x00804020 the shift is 16 and max 255, giving 128 * 255 / 255
    // = 128.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool ReadXwd(const std::string& path, RgbaPicture& picture)
{
    std::ifstream file(path, std::ios::binary);
    // A file that can't be opened gives no bytes and fails the size check below. The extra
    // parentheses stop this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < HEADER_WORDS * 4)
        return false;
    std::uint32_t header[HEADER_WORDS];
    for (std::size_t i = 0; i < HEADER_WORDS; ++i)
        header[i] = BigEndian32(&bytes[i * 4]);

    const std::uint32_t bitsPerPixel = header[AT_BITS_PER_PIXEL];
    if (header[AT_FILE_VERSION] != XWD_VERSION || header[AT_PIXMAP_FORMAT] != Z_PIXMAP ||
        (bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    const std::uint64_t width = header[AT_PIXMAP_WIDTH];
    const std::uint64_t height = header[AT_PIXMAP_HEIGHT];
    const std::uint64_t lineBytes = header[AT_BYTES_PER_LINE];
    // Pixels start after the header and the colour table; widening before the multiplication
    // avoids 32-bit wrap-around.
    const std::uint64_t dataAt = std::uint64_t(header[AT_HEADER_SIZE]) + std::uint64_t(header[AT_COLOR_COUNT]) * COLOR_ENTRY_BYTES;
    const std::uint64_t pixelBytes = bitsPerPixel / 8;
    // lineBytes may exceed the pixels' own bytes, which allows padded rows. The last test covers
    // the padding of the final row too.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || lineBytes < width * pixelBytes ||
        dataAt + lineBytes * height > bytes.size())
        return false;

    // Any nonzero value counts as most significant byte first.
    const bool mostSignificantFirst = header[AT_BYTE_ORDER] != 0;
    picture = MakePicture(static_cast<int>(width), static_cast<int>(height), 0, 0, 0);
    std::uint8_t* out = picture.pixels.data();
    for (std::uint64_t y = 0; y < height; ++y) {
        // in starts afresh from lineBytes on each row to skip padding, while out runs straight on
        // because the picture has none.
        const std::uint8_t* in = &bytes[dataAt + y * lineBytes];
        for (std::uint64_t x = 0; x < width; ++x, in += pixelBytes, out += 4) {
            std::uint32_t pixel = 0;
            for (std::uint64_t b = 0; b < pixelBytes; ++b) {
                const std::uint64_t index = mostSignificantFirst ? b : pixelBytes - 1 - b;
                pixel = pixel << 8 | in[index];
            }
            // The fourth byte keeps the 255 that MakePicture gave it.
            out[0] = Channel(pixel, header[AT_RED_MASK]);
            out[1] = Channel(pixel, header[AT_GREEN_MASK]);
            out[2] = Channel(pixel, header[AT_BLUE_MASK]);
        }
    }
    return true;
}
