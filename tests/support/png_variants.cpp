/*
 * Builds PNGs by hand: raw scanlines are compressed with zlib and wrapped in the signature and
 * chunks a PNG needs. EncodeKindPng collects the whole picture and compresses it in one call,
 * while EncodeBlackPng feeds deflate one row at a time, so the size of the picture doesn't decide
 * how much raw data is held. Both put IHDR first and IEND last, as the format demands.
 */
#include "png_variants.h"

#include <zlib.h>

namespace {

struct Layout {
    int depth;
    int colourType;
};

// The depth and colour type go unchanged into the IHDR chunk and also decide how many bytes each
// pixel gets, so the two can't disagree.
Layout LayoutOf(PngKind kind)
{
    switch (kind) {
    case PngKind::Rgb8: return {8, 2};
    case PngKind::Palette8: return {8, 3};
    case PngKind::Grey8: return {8, 0};
    case PngKind::Grey16: return {16, 0};
    case PngKind::GreyAlpha8: return {8, 4};
    case PngKind::Rgb16: return {16, 2};
    case PngKind::Rgba8: return {8, 6};
    case PngKind::Rgba16: return {16, 6};
    }
    return {8, 2};
}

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
    case PngKind::Rgb8: return "RGB 8-bit";
    case PngKind::Palette8: return "palette 8-bit";
    case PngKind::Grey8: return "grey 8-bit";
    case PngKind::Grey16: return "grey 16-bit";
    case PngKind::GreyAlpha8: return "grey+alpha 8-bit";
    case PngKind::Rgb16: return "RGB 16-bit";
    case PngKind::Rgba8: return "RGBA 8-bit";
    case PngKind::Rgba16: return "RGBA 16-bit";
    }
    return "?";
}

std::vector<std::uint8_t> EncodeKindPng(PngKind kind, int width, int height, Rgb fill)
{
    const Layout layout = LayoutOf(kind);
    const bool grey = layout.colourType == 0 || layout.colourType == 4;
    const bool alpha = layout.colourType == 4 || layout.colourType == 6;
    const std::uint8_t fillGrey = fill.g;

    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // PNG puts a filter byte before each scanline. A 2 x 1 Rgb8 picture with fill (10, 20, 30)
        // thus has 7 raw bytes: 0, 255, 0, 255, 10, 20, 30.
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const bool corner = x == 0 && y == 0;
            if (layout.colourType == 3) {
                raw.push_back(corner ? 1 : 0);
                continue;
            }
            if (grey) {
                PutSample(raw, layout.depth, corner ? 0 : fillGrey);
            } else {
                const Rgb c = corner ? Rgb{255, 0, 255} : fill;
                PutSample(raw, layout.depth, c.r);
                PutSample(raw, layout.depth, c.g);
                PutSample(raw, layout.depth, c.b);
            }
            // Colour comes before alpha in a PNG pixel. For a width of 1 the top-right pixel is
            // the corner itself and stays opaque.
            if (alpha)
                PutSample(raw, layout.depth, x == width - 1 && y == 0 && width > 1 ? 128 : 255);
        }
    }
    // packedSize goes into compress2 as the buffer's capacity and comes out as the bytes used,
    // hence the resize after it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED);
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    AppendBigEndian32(header, static_cast<std::uint32_t>(width));
    AppendBigEndian32(header, static_cast<std::uint32_t>(height));
    header.push_back(static_cast<std::uint8_t>(layout.depth));
    header.push_back(static_cast<std::uint8_t>(layout.colourType));
    // Compression, filter and interlace methods, all 0, bring the header to the 13 bytes IHDR must
    // have.
    header.insert(header.end(), {0, 0, 0});

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    AppendPngChunk(out, "IHDR", header);
    // A palette has to stand before the pixel data. Entry 0 is the fill and entry 1 magenta,
    // matching the indices pushed above.
    if (layout.colourType == 3)
        AppendPngChunk(out, "PLTE", {fill.r, fill.g, fill.b, 255, 0, 255});
    AppendPngChunk(out, "IDAT", packed);
    AppendPngChunk(out, "IEND", {});
    return out;
}


std::vector<std::uint8_t> EncodeBlackPng(std::uint32_t width, std::uint32_t height)
{
    const std::vector<std::uint8_t> row(std::size_t(width) * 3 + 1, 0);   // filter none, black
    std::vector<std::uint8_t> packed;
    z_stream stream = {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<std::uint8_t> chunk(1 << 16);
    // Runs one pass more than there are rows: the extra one supplies no input and only finishes
    // the stream. With height 0 it is the sole pass.
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        // Set again for each row because deflate advances the pointer. The cast is needed where
        // next_in is not const; deflate only reads from it.
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result;
        // A full output buffer can mean that more is pending, so deflate is called again until it
        // leaves room. The final pass also goes on until Z_STREAM_END, or the stream would be cut
        // short.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.insert(packed.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);

    std::vector<std::uint8_t> header;
    AppendBigEndian32(header, width);
    AppendBigEndian32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    AppendPngChunk(out, "IHDR", header);
    AppendPngChunk(out, "IDAT", packed);
    AppendPngChunk(out, "IEND", {});
    return out;
}
