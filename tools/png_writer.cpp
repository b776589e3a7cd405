/*
 * Encodes pictures as PNG bytes in memory through libpng and writes them to disk. An RGBA picture
 * is first repacked into a PngImage, losing its alpha unless the caller asks for it. The image is
 * then checked, row pointers are laid over its samples, and libpng's output is collected in a byte
 * vector. An empty vector means failure, and the target file is opened only when there are bytes
 * to write, so a refused image leaves an existing file as it was.
 */
#include "png_writer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <png.h>
#include <zlib.h>

namespace {

// IDAT is written in chunks of this size at most; one chunk for every picture in data/.
constexpr std::size_t MAX_IDAT_BYTES = 1 << 20;

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector needs no flushing, but a null callback would make libpng use its own, which takes the
// io pointer for a FILE*.
void NoFlush(png_structp /*png*/) {}

// Grey and palette images fall to the default of one channel. Ten 16-bit RGB pixels take 10 * 3 *
// 2 = 60 bytes.
std::size_t RowBytes(const PngImage& image)
{
    int channels = 1;
    switch (image.colourType) {
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        break;
    }
    return static_cast<std::size_t>(image.width) * channels * (image.depth / 8);
}

// libpng reports errors with longjmp: everything that owns memory is made by the caller.
bool Encode(const PngImage& image, const std::vector<png_bytep>& rows, const std::vector<png_color>& palette,
            std::vector<std::uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports a write error by longjmp.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp)
        // A libpng error in any call below lands here too, when out may already hold part of a
        // file; EncodePngImage clears it.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    // Every zlib setting fixed, not left to libpng's defaults, and no time or text chunk: the
    // same pixels give the same file on every release.
    png_set_compression_level(png, 9);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // The size is the unpacked data plus one filter byte per row: a 293 x 196 RGB picture gives
    // 196 * 879 + 196 = 172480, while a 24 x 24 one gives 1752 and is raised to 8192.
    png_set_compression_buffer_size(
        png, std::clamp<std::size_t>(rows.size() * RowBytes(image) + rows.size(), 8192, MAX_IDAT_BYTES));
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), image.depth,
                 image.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and an error that shows
    // only at closing still counts.
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::vector<std::uint8_t> EncodePngImage(const PngImage& image)
{
    std::vector<std::uint8_t> out;
    // The signs are tested before RowBytes casts the width to an unsigned type. Too few samples
    // would let libpng read past the buffer; extra ones are ignored.
    if (image.width <= 0 || image.height <= 0 || image.samples.size() < RowBytes(image) * image.height)
        return out;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    // The rows point into image.samples without copying, so the image must stay unchanged until
    // Encode returns.
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(image.samples.data() + y * RowBytes(image));
    std::vector<png_color> palette;
    for (Rgb c : image.palette)
        palette.push_back({c.r, c.g, c.b});
    if (!Encode(image, rows, palette, out))
        out.clear();
    return out;
}

std::vector<std::uint8_t> EncodePng(const RgbaPicture& picture, bool withAlpha)
{
    const int channels = withAlpha ? 4 : 3;
    PngImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.colourType = withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    image.samples.reserve(picture.pixels.size() / 4 * channels);
    // Copies the first 3 or 4 bytes of each pixel, so 10, 20, 30, 255 becomes 10, 20, 30 without
    // alpha. An incomplete last pixel is left out.
    for (std::size_t at = 0; at + 4 <= picture.pixels.size(); at += 4)
        image.samples.insert(image.samples.end(), &picture.pixels[at], &picture.pixels[at] + channels);
    return EncodePngImage(image);
}

bool WritePng(const std::string& path, const RgbaPicture& picture, bool withAlpha)
{
    const std::vector<std::uint8_t> bytes = EncodePng(picture, withAlpha);
    return !bytes.empty() && WriteFileBytes(path, bytes);
}
