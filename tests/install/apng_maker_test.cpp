// The demo's animated PNG maker, fed window dumps written here: frames it must
// merge, changed regions, timing, and the picture a player would show after
// every frame.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value most significant byte first, the order of xwd header words: 108 goes out as 00
// 00 00 6c.
void Put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads a big-endian word, as PNG stores its numbers. There is no bounds check, so the caller must
// know that four bytes follow. The casts matter: a plain byte is promoted to signed int, where a
// value of 0x80 or more shifted by 24 doesn't fit.
std::uint32_t Get32(const Bytes& in, std::size_t at)
{
    return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8 | in[at + 3];
}

// A 32-bit true-colour ZPixmap dump as xwd writes it, with a window name, two
// colour entries and padded lines, so the reader must honour every offset.
Bytes MakeXwd(const RgbaPicture& picture, bool mostSignificantFirst)
{
    // The 25 header words take 100 bytes and the name 8. The first word holds this sum, so a
    // reader finds the colour entries at byte 108 and the pixels at 108 + 2 * 12 = 132.
    constexpr std::uint32_t HEADER = 100 + 8;  // + "window\0\0"
    constexpr std::uint32_t COLORS = 2;
    // Eight bytes more than the pixels need: 17 pixels give 76, not 68. A reader that steps by
    // width * 4 would drift further with each row.
    const std::uint32_t lineBytes = picture.width * 4 + 8;
    Bytes out;
    // The header words are big-endian whatever mostSignificantFirst says; that flag goes into the
    // eighth word and governs the pixel bytes alone.
    const std::uint32_t header[25] = {HEADER, 7, 2, 24, std::uint32_t(picture.width), std::uint32_t(picture.height), 0,
                                      mostSignificantFirst ? 1u : 0u, 32, 0, 32, 32, lineBytes, 4,
                                      0xff0000, 0x00ff00, 0x0000ff, 8, 256, COLORS,
                                      std::uint32_t(picture.width), std::uint32_t(picture.height), 0, 0, 0};
    for (std::uint32_t word : header)
        Put32(out, word);
    // The initializer fills the rest of the array with zeros, which gives the two NULs counted in
    // HEADER.
    const char name[8] = "window";
    out.insert(out.end(), name, name + 8);
    // The 0xee filler makes a reader that starts on the pixels too early produce a visibly wrong
    // picture instead of plausible black.
    out.resize(out.size() + COLORS * 12, 0xee);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            // With the masks in the header a pixel is the number 0x00RRGGBB, so its lowest byte is
            // blue. Red 200, green 30, blue 60 becomes 60, 30, 200, 0, and the reverse for most
            // significant byte first. Alpha is not carried over.
            const std::uint8_t lsb[4] = {p[2], p[1], p[0], 0};
            for (int b = 0; b < 4; ++b)
                out.push_back(mostSignificantFirst ? lsb[3 - b] : lsb[b]);
        }
        // Must stay equal to the 8 extra bytes in lineBytes, or the rows no longer sit where the
        // header says.
        out.resize(out.size() + 8, 0x55);
    }
    return out;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The temporary stream is closed at the end of the statement, so the dump is complete on disk
    // before Make starts the maker.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes ReadFile(const std::string& path)
{
    // A file that can't be opened yields no bytes, which Chunks then reports as a missing
    // signature.
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a PNG into its chunks, checking the signature and each CRC on the way. It returns a
// value, so it can't use the ASSERT macros and reports problems without stopping the test.
std::vector<Chunk> Chunks(const Bytes& png)
{
    std::vector<Chunk> chunks;
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(png.size() >= 8 && std::equal(signature.begin(), signature.end(), png.begin()));
    // Twelve bytes is the smallest chunk: length, type and CRC with no data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = Get32(png, at);
        // Checked before the data is copied, since the length comes from the file under test. A
        // 13-byte IHDR at 8 ends at 33, where the next chunk begins.
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << "chunk runs past the end";
            break;
        }
        Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                    Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
        // The CRC covers the type and the data but not the length field, hence the start at +4 and
        // the length + 4.
        EXPECT_EQ(Get32(png, at + 8 + length), crc32(0, &png[at + 4], length + 4)) << chunk.type << " CRC";
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

// RGB rows (filter byte 0, as the encoder writes) into the canvas at x, y.
void Paint(RgbaPicture& canvas, const Bytes& packed, int x, int y, int width, int height)
{
    // Each row is a filter byte and three bytes a pixel, so a 3 by 2 region needs 2 * 10 = 20
    // bytes.
    Bytes raw(std::size_t(height) * (width * 3 + 1));
    uLongf size = raw.size();
    // size goes in as the room available and comes back as the bytes written. Too much data fails
    // here, too little at the next check.
    ASSERT_EQ(uncompress(raw.data(), &size, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(size, raw.size());
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = &raw[std::size_t(row) * (width * 3 + 1)];
        ASSERT_EQ(in[0], 0) << "row filter";
        for (int col = 0; col < width; ++col) {
            // The region must lie inside the canvas, as nothing is clipped here. Three bytes are
            // copied, so the canvas keeps its own alpha.
            std::uint8_t* out = &canvas.pixels[(std::size_t(y + row) * canvas.width + x + col) * 4];
            std::copy(in + 1 + col * 3, in + 4 + col * 3, out);
        }
    }
}

struct Shown {
    RgbaPicture picture;  // the whole canvas once this frame is drawn
    // The region this frame redraws, in canvas coordinates; it may be smaller than the picture.
    int x, y, width, height;
    int delayMs;
};

// Plays the animation as a viewer would, keeping the canvas after each frame.
std::vector<Shown> Play(const Bytes& png, std::uint32_t& frameCount, std::uint32_t& plays)
{
    std::vector<Shown> shown;
    RgbaPicture canvas;
    // fcTL and fdAT chunks share one running number, while IDAT carries none. Three frames with
    // one data chunk each count 0 for the first fcTL, then 1 and 2, then 3 and 4.
    std::uint32_t expectedSequence = 0;
    for (const Chunk& chunk : Chunks(png)) {
        if (chunk.type == "IHDR") {
            canvas = MakePicture(int(Get32(chunk.data, 0)), int(Get32(chunk.data, 4)), 0, 0, 0);
            // Eight bits a sample and colour type 2, plain RGB: the layout Paint unpacks.
            EXPECT_EQ(chunk.data[8], 8);
            EXPECT_EQ(chunk.data[9], 2);
        } else if (chunk.type == "acTL") {
            // Without an acTL chunk both outputs keep the caller's values, so the caller should
            // start them at values it doesn't expect.
            frameCount = Get32(chunk.data, 0);
            plays = Get32(chunk.data, 4);
        } else if (chunk.type == "fcTL") {
            EXPECT_EQ(Get32(chunk.data, 0), expectedSequence++);
            // The chunk stores width and height (4, 8) before x and y (12, 16), while Shown has
            // the position first, so the offsets look out of order.
            Shown frame{{}, int(Get32(chunk.data, 12)), int(Get32(chunk.data, 16)), int(Get32(chunk.data, 4)),
                        int(Get32(chunk.data, 8)), 0};
            const int numerator = chunk.data[20] << 8 | chunk.data[21];
            const int denominator = chunk.data[22] << 8 | chunk.data[23];
            // The delay is a fraction of a second, and APNG defines a zero denominator as 100: 25
            // over 0 means 250 ms.
            frame.delayMs = numerator * 1000 / (denominator == 0 ? 100 : denominator);
            EXPECT_LE(frame.x + frame.width, canvas.width);
            EXPECT_LE(frame.y + frame.height, canvas.height);
            // Dispose 0 leaves the canvas as it is and blend 0 overwrites it. Painting over one
            // kept canvas is a true replay under just these two values.
            EXPECT_EQ(chunk.data[24], 0) << "dispose";
            EXPECT_EQ(chunk.data[25], 0) << "blend";
            shown.push_back(frame);
        } else if (chunk.type == "IDAT" || chunk.type == "fdAT") {
            if (shown.empty()) {
                ADD_FAILURE() << chunk.type << " before any fcTL";
                continue;
            }
            Bytes packed = chunk.data;
            if (chunk.type == "fdAT") {
                // The sequence number sits ahead of the compressed data and has to go before Paint
                // inflates the rest.
                EXPECT_EQ(Get32(packed, 0), expectedSequence++);
                packed.erase(packed.begin(), packed.begin() + 4);
            }
            Shown& frame = shown.back();
            // Each data chunk is inflated by itself, so a frame's whole zlib stream must be in one
            // chunk.
            Paint(canvas, packed, frame.x, frame.y, frame.width, frame.height);
            frame.picture = canvas;
        }
    }
    return shown;
}

// Opaque pixels only; the maker writes RGB.
bool SameRgb(const RgbaPicture& a, const RgbaPicture& b)
{
    // Needed first, because the loop below indexes b by the size of a.
    if (a.width != b.width || a.height != b.height)
        return false;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4)
        if (!std::equal(&a.pixels[i], &a.pixels[i] + 3, &b.pixels[i]))
            return false;
    return true;
}

// Takes its picture by value, so the caller's original stays unmarked. The block must lie inside
// the picture.
RgbaPicture WithBlock(RgbaPicture picture, int x0, int y0, int width, int height)
{
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            p[0] = 200, p[1] = 30, p[2] = 60;
        }
    return picture;
}

class ApngMaker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/apng-maker-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string Dump(const std::string& name, const RgbaPicture& picture, bool msbFirst = false)
    {
        const std::string path = dir + "/" + name;
        WriteFile(path, MakeXwd(picture, msbFirst));
        return path;
    }

    // Runs the maker on the list and gives its exit code. A maker killed by a signal shows as -1
    // or as the shell's code above 128, so a crash can't pass for the refusal code 1.
    int Make(const std::string& list)
    {
        std::ofstream(dir + "/frames.txt") << list;
        const std::string command = std::string("'") + MAKE_APNG + "' '" + dir + "/frames.txt' '" + dir +
                                    "/anim.png' '" + dir + "/still.png' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
};

TEST_F(ApngMaker, MergesRepeatsAndReplacesOnlyTheChangedRegion)
{
    for (bool msbFirst : {false, true}) {
        SCOPED_TRACE(msbFirst ? "most significant byte first" : "least significant byte first");
        const RgbaPicture bare = MakePicture(17, 11, 40, 50, 60);
        const RgbaPicture marked = WithBlock(bare, 5, 4, 3, 2);
        const std::string a = Dump("a.xwd", bare, msbFirst);
        const std::string b = Dump("b.xwd", marked, msbFirst);
        // Each line gives a start time in milliseconds and a dump, and a frame lasts until the
        // picture changes. The two dumps of a merge into 1000 to 1250, b lasts to 1400, and a
        // again to the end at 1700: 250, 150 and 300.
        ASSERT_EQ(Make("1000 " + a + "\n1100 " + a + "\n1250 " + b + "\n1400 " + a + "\n1700 end\n"), 0);

        // Playing forever is stored as 0, so plays starts at 99 to tell a real 0 from a missing
        // acTL.
        std::uint32_t frameCount = 0, plays = 99;
        const std::vector<Shown> shown = Play(ReadFile(dir + "/anim.png"), frameCount, plays);
        // Fatal, because the checks below index three frames.
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(frameCount, 3u);
        EXPECT_EQ(plays, 0u) << "loops forever";

        const RgbaPicture expected[3] = {bare, marked, bare};
        const int delays[3] = {250, 150, 300};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_TRUE(SameRgb(shown[i].picture, expected[i]));
            EXPECT_EQ(shown[i].delayMs, delays[i]);
        }
        EXPECT_EQ(shown[0].width * shown[0].height, 17 * 11);
        // Going back to the bare picture changes the same pixels as marking it, so the last frame
        // has the same small region.
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(shown[i].x, 5);
            EXPECT_EQ(shown[i].y, 4);
            EXPECT_EQ(shown[i].width, 3);
            EXPECT_EQ(shown[i].height, 2);
        }

        // The still is a plain PNG: no animation chunks, one picture.
        RgbaPicture still = MakePicture(17, 11, 0, 0, 0);
        for (const Chunk& chunk : Chunks(ReadFile(dir + "/still.png"))) {
            EXPECT_TRUE(chunk.type != "acTL" && chunk.type != "fcTL" && chunk.type != "fdAT") << chunk.type;
            if (chunk.type == "IDAT")
                Paint(still, chunk.data, 0, 0, 17, 11);
        }
        EXPECT_TRUE(SameRgb(still, marked)) << "the still is the frame most unlike the first";
    }
}

TEST_F(ApngMaker, RefusesBadInput)
{
    const std::string a = Dump("a.xwd", MakePicture(8, 8, 1, 2, 3));
    const std::string wide = Dump("wide.xwd", MakePicture(9, 8, 1, 2, 3));
    // Long enough for the 100-byte header, so the contents must give it away: the first word,
    // 0x07070707, claims a header far larger than the file.
    WriteFile(dir + "/junk.xwd", Bytes(200, 7));
    const struct {
        const char* why;
        std::string list;
    } cases[] = {
        {"no end line", "0 " + a + "\n"},
        {"no frames", "0 end\n"},
        {"not a window dump", "0 " + dir + "/junk.xwd\n10 end\n"},
        {"missing file", "0 " + dir + "/none.xwd\n10 end\n"},
        {"frames of two sizes", "0 " + a + "\n10 " + wide + "\n20 end\n"},
        {"time going back", "10 " + a + "\n5 end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Exactly 1 is asked for, as a shell that can't find the maker would also return something
        // other than 0.
        EXPECT_EQ(Make(c.list), 1);
    }
}

}  // namespace
