#include "png_writer.h"

#include <cstdio>

#include <zlib.h>

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendPngChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data)
{
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(data.size() + 4));
    AppendBigEndian32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> EncodePng(const RgbaPicture& picture, bool withAlpha)
{
    const int channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(picture.height) * (picture.width * channels + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);  // filter: none
        const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width * 4;
        for (int x = 0; x < picture.width; ++x)
            raw.insert(raw.end(), row + x * 4, row + x * 4 + channels);
    }

    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    AppendBigEndian32(header, static_cast<std::uint32_t>(picture.width));
    AppendBigEndian32(header, static_cast<std::uint32_t>(picture.height));
    header.push_back(8);                     // bits per channel
    header.push_back(withAlpha ? 6 : 2);     // colour type: RGBA or RGB
    header.insert(header.end(), {0, 0, 0});  // compression, filter, interlace

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    AppendPngChunk(out, "IHDR", header);
    AppendPngChunk(out, "IDAT", packed);
    AppendPngChunk(out, "IEND", {});
    return out;
}

namespace {

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool WritePng(const std::string& path, const RgbaPicture& picture, bool withAlpha)
{
    return WriteFileBytes(path, EncodePng(picture, withAlpha));
}

