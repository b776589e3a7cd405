/*
 * Makes the unusual and unreadable pictures that tests put in a real picture's place.
 * EncodeKindPng lays out raw samples as LayoutOf prescribes and leaves the encoding to
 * EncodePngImage, while EncodeBlackPng drives libpng row by row so that a huge picture never
 * exists uncompressed in memory. WriteBroken puts one kind of breakage at a path, using
 * EncodeBlackPng and WideGif for the pictures whose stated size is the point.
 */
#include "png_variants.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>

#include "testkit_files.h"

namespace {

struct Layout {
    int depth;
    int colourType;
};

// The second number is the PNG standard's colour type: 0 grey, 2 RGB, 3 palette, 4 grey with
// alpha, 6 RGB with alpha. EncodeKindPng derives its grey and alpha flags from it, so a new kind
// needs its entry here first.
Layout LayoutOf(PngKind kind)
{
    switch (kind) {
    case PngKind::Rgb8:
        return {8, 2};
    case PngKind::Palette8:
        return {8, 3};
    case PngKind::Grey8:
        return {8, 0};
    case PngKind::Grey16:
        return {16, 0};
    case PngKind::GreyAlpha8:
        return {8, 4};
    case PngKind::Rgb16:
        return {16, 2};
    case PngKind::Rgba8:
        return {8, 6};
    case PngKind::Rgba16:
        return {16, 6};
    }
    return {8, 2};
}

// At depth 16 the sample is value * 257: 128 is stored as 0x80 0x80, or 32896.
void PutSample(std::vector<std::uint8_t>& row, int depth, std::uint8_t value)
{
    row.push_back(value);
    if (depth == 16)
        row.push_back(value);  // low byte equal, so 16-bit v maps back to 8-bit v
}

}  // namespace

const char* PngKindName(PngKind kind)
{
    switch (kind) {
    case PngKind::Rgb8:
        return "RGB 8-bit";
    case PngKind::Palette8:
        return "palette 8-bit";
    case PngKind::Grey8:
        return "grey 8-bit";
    case PngKind::Grey16:
        return "grey 16-bit";
    case PngKind::GreyAlpha8:
        return "grey+alpha 8-bit";
    case PngKind::Rgb16:
        return "RGB 16-bit";
    case PngKind::Rgba8:
        return "RGBA 8-bit";
    case PngKind::Rgba16:
        return "RGBA 16-bit";
    }
    return "?";
}

std::vector<std::uint8_t> EncodeKindPng(PngKind kind, int width, int height, Rgb fill)
{
    const Layout layout = LayoutOf(kind);
    const bool grey = layout.colourType == 0 || layout.colourType == 4;
    const bool alpha = layout.colourType == 4 || layout.colourType == 6;
    // Grey kinds take the green component alone as their level, so a fill of (10, 20, 30) becomes
    // grey 20.
    const std::uint8_t fillGrey = fill.g;

    PngImage image;
    image.width = width;
    image.height = height;
    image.depth = layout.depth;
    image.colourType = layout.colourType;
    // Index 0 is the fill and index 1 the key colour; the samples pushed below rely on this order.
    if (layout.colourType == 3)
        image.palette = {fill, KEY_COLOUR};
    std::vector<std::uint8_t>& raw = image.samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool corner = x == 0 && y == 0;
            if (layout.colourType == 3) {
                raw.push_back(corner ? 1 : 0);
                continue;
            }
            if (grey) {
                PutSample(raw, layout.depth, corner ? 0 : fillGrey);
            } else {
                const Rgb c = corner ? KEY_COLOUR : fill;
                PutSample(raw, layout.depth, c.r);
                PutSample(raw, layout.depth, c.g);
                PutSample(raw, layout.depth, c.b);
            }
            // The width check keeps a one-pixel-wide picture opaque, since its top-right pixel is
            // also the key-coloured corner. A 2 x 1 Rgba8 picture gets alpha 255, then 128.
            if (alpha)
                PutSample(raw, layout.depth, x == width - 1 && y == 0 && width > 1 ? 128 : 255);
        }
    }
    return EncodePngImage(image);
}

std::vector<std::uint8_t> EncodeBlackPng(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const std::vector<std::uint8_t> row(std::size_t(width) * 3, 0);
    // A libpng error in the block jumps back here with a non-zero value and lands in the else
    // branch, so a failure, such as a zero width or height, returns an empty vector and not half a
    // PNG.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {  // NOLINT(cert-err52-cpp): libpng's way
        png_set_write_fn(
            png, &out,
            [](png_structp writer, png_bytep bytes, png_size_t length) {
                auto* sink = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
                sink->insert(sink->end(), bytes, bytes + length);
            },
            nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        // The same zeroed row serves each line, so memory holds one row and the compressed output.
        for (std::uint32_t y = 0; y < height; ++y)
            png_write_row(png, row.data());
        png_write_end(png, nullptr);
    } else {
        out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WideGif()
{
    // Header and logical screen (16384 x 1, no colour table), one image of the same size, an LZW
    // minimum code size, one data block, the block terminator and the trailer.
    static const unsigned char GIF[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x40, 0x01, 0x00, 0x00, 0x00,
                                        0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x02,
                                        0x08, 0x4c, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3b};
    // The length is passed explicitly because the data contains zero bytes; as a C string it would
    // end after the first six characters.
    return {reinterpret_cast<const char*>(GIF), sizeof GIF};
}

// Missing creates nothing and still succeeds. Truncated and RandomBytes need a non-empty good
// picture and return false without one; the other kinds don't look at good.
bool WriteBroken(const std::string& path, const std::string& good, Breakage breakage)
{
    switch (breakage) {
    case Breakage::Missing:
        return true;
    case Breakage::Empty:
        return WriteFile(path, "");
    case Breakage::Truncated:
        return !good.empty() && WriteFile(path, good.substr(0, good.size() / 2));
    case Breakage::RandomBytes: {
        std::string bytes = good;
        std::uint32_t seed = 2024;
        for (auto& b : bytes) {
            // A fixed seed makes the noise the same on each run, and unsigned arithmetic wraps at
            // 32 bits. The top byte is taken because the low bits of such a generator repeat
            // quickly. The first seed becomes 87935527, which gives byte 5.
            seed = seed * 1664525U + 1013904223U;
            b = static_cast<char>(seed >> 24);
        }
        return !bytes.empty() && WriteFile(path, bytes);
    }
    case Breakage::Text:
        return WriteFile(path, "this is not a picture\n");
    case Breakage::Directory:
        // mkdir, like mkfifo below, fails when something already exists at the path, so that case
        // returns false.
        return mkdir(path.c_str(), 0755) == 0;
    case Breakage::Fifo:
        return mkfifo(path.c_str(), 0644) == 0;
    case Breakage::HugeStatedSize:
        return WriteFile(path, EncodeBlackPng(16383, 43692));
    case Breakage::WideStatedSize:
        return WriteFile(path, EncodeBlackPng(4097, 1));
    case Breakage::WideGif:
        return WriteFile(path, WideGif());
    case Breakage::Bmp: {
        // 'BM', file size 58, pixels at 54; a 40-byte info header: 1 x 1, one plane, 24 bits, one
        // magenta pixel padded to 4 bytes.
        static const unsigned char BMP[] = {
            'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0,    54,   0, 0, 0,    40,   0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,   1, 0,   24,
            0,   0,   0,  0, 0, 4, 0, 0, 0, 0x13, 0x0b, 0, 0, 0x13, 0x0b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0};
        return WriteFile(path, std::string(reinterpret_cast<const char*>(BMP), sizeof BMP));
    }
    }
    return false;
}
