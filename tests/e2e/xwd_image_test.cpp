/*
 * Feeds DecodeXwd dumps built in memory and checks the pixels it returns, or its refusal. MakeDump
 * writes the same 2 x 2 picture in whatever layout is asked for, so one table of expected colours
 * serves the accepted layouts. The refusal test starts from a plain dump and spoils one thing at a
 * time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xwd_image.h"

namespace {

// A 2 x 2 dump: red, green / blue, (10, 20, 30), with the layout a server may choose.
struct DumpLayout {
    const char* what;
    std::uint32_t bitsPerPixel;
    std::uint32_t msbFirst;
    std::uint32_t padBytesPerLine;  // beyond the pixels
    std::uint32_t colours;          // colour map entries written before the pixels
};

constexpr int EXPECTED_RGB[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};

// Most significant byte first: the header keeps this order whatever order the pixels use.
void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> MakeDump(const DumpLayout& layout)
{
    const std::uint32_t bytesPerPixel = layout.bitsPerPixel / 8;
    const std::uint32_t bytesPerLine = 2 * bytesPerPixel + layout.padBytesPerLine;
    const std::string name = "shot";
    // 25 fields of 4 bytes, then the name and its terminating zero: 100 + 4 + 1 = 105.
    const std::uint32_t headerSize = 25 * 4 + static_cast<std::uint32_t>(name.size()) + 1;
    const std::uint32_t fields[25] = {headerSize, 7, 2, 24, 2, 2, 0, layout.msbFirst, 32, layout.msbFirst, 32,
                                      layout.bitsPerPixel, bytesPerLine, 4, 0xff0000, 0x00ff00, 0x0000ff, 8,
                                      256, layout.colours, 2, 2, 0, 0, 0};
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t field : fields)
        Put32(bytes, field);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    // An entry takes 12 bytes, so 3 entries put 36 bytes between the name and the pixels. The 0xee
    // filler, like the 0x77 after a row, gives wrong colours if it is read as pixels.
    bytes.insert(bytes.end(), std::size_t{layout.colours} * 12, 0xee);

    const std::uint32_t pixels[4] = {0xff0000, 0x00ff00, 0x0000ff, 0x0a141e};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const std::uint32_t pixel = pixels[y * 2 + x];
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
                // For 0x0a141e in 24 bits the shifts are 16, 8, 0 and the bytes 0a 14 1e with the
                // most significant first, else 0, 8, 16 and 1e 14 0a.
                const std::uint32_t shift = layout.msbFirst ? 8 * (bytesPerPixel - 1 - b) : 8 * b;
                bytes.push_back(static_cast<std::uint8_t>(pixel >> shift));
            }
        }
        bytes.insert(bytes.end(), layout.padBytesPerLine, 0x77);
    }
    return bytes;
}

TEST(XwdDecode, ReadsEveryLayoutAServerMayWrite)
{
    const DumpLayout layouts[] = {
        {"32 bpp, least significant byte first", 32, 0, 0, 0},
        {"32 bpp, most significant byte first, colour map", 32, 1, 0, 3},
        {"24 bpp, least significant byte first, padded rows", 24, 0, 2, 0},
        {"24 bpp, most significant byte first, padded rows", 24, 1, 2, 1},
    };
    for (const DumpLayout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        RgbaPicture picture;
        std::string error;
        ASSERT_TRUE(DecodeXwd(MakeDump(layout), picture, error)) << error;
        // Assertions rather than expectations, since with a wrong size the pixel reads below could
        // run past the picture.
        ASSERT_EQ(picture.width, 2);
        ASSERT_EQ(picture.height, 2);
        for (int i = 0; i < 4; ++i) {
            // Decoded rows follow each other without padding, four bytes a pixel; alpha must be
            // 255 although the dump carries none.
            const std::uint8_t* p = &picture.pixels[i * 4];
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                      (std::vector<int>{EXPECTED_RGB[i][0], EXPECTED_RGB[i][1], EXPECTED_RGB[i][2], 255}))
                << "pixel " << i;
        }
    }
}

TEST(XwdDecode, RefusesWhatItCannotRead)
{
    const DumpLayout plain = {"", 32, 0, 0, 0};
    struct Broken {
        const char* what;
        std::size_t field;  // header field to overwrite, or 99 to cut the pixels short
        std::uint32_t value;
    };
    const Broken cases[] = {
        {"XY pixmap", 2, 1},
        {"16 bits per pixel", 11, 16},
        {"pseudo colour", 13, 3},
        {"rows shorter than the width", 12, 4},
        {"pixels cut short", 99, 0},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.what);
        std::vector<std::uint8_t> bytes = MakeDump(plain);
        // The plain dump has 105 + 2 * 8 = 121 bytes; one fewer leaves the last pixel incomplete.
        if (broken.field == 99) {
            bytes.resize(bytes.size() - 1);
        } else {
            // Overwrites the field in the header's byte order: field 11 starts at byte 44, and 16
            // becomes 0, 0, 0, 16.
            for (int b = 0; b < 4; ++b)
                bytes[broken.field * 4 + b] = static_cast<std::uint8_t>(broken.value >> (24 - 8 * b));
        }
        RgbaPicture picture;
        std::string error;
        EXPECT_FALSE(DecodeXwd(bytes, picture, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
