// The desktop icon maker, on a small pad picture drawn here: the backdrop, its
// glow and magenta go transparent, the pad keeps its colours and fills the square.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_read.h"
#include "png_writer.h"
#include "testkit_files.h"
#include "testkit_process.h"

namespace {

void Fill(RgbaPicture& picture, int x0, int y0, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
}

const std::uint8_t* At(const RgbaPicture& picture, int x, int y)
{
    return &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
}

class IconMaker : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch.path;
        ASSERT_FALSE(dir.empty());
    }

    // The maker's exit status, or -1 when it did not exit by itself.
    static int Make(const std::vector<std::string>& arguments)
    {
        ChildSpec maker;
        maker.argv = {MAKE_ICON};
        maker.argv.insert(maker.argv.end(), arguments.begin(), arguments.end());
        maker.env = EnvironmentWith({});
        const ChildEnd end = WaitChild(StartChild(maker), 60);
        return end.killed || end.signal != 0 ? -1 : end.exitStatus;
    }

    ScratchDir scratch;
    std::string dir;
};

TEST_F(IconMaker, ClearsTheBackdropAndFillsTheSquareWithThePad)
{
    // A dark backdrop with a lighter glow at the bottom edge, a grey pad with a
    // dark outline, and a magenta hole in the pad.
    RgbaPicture pad = MakePicture(120, 60, 24, 28, 36);
    Fill(pad, 30, 50, 60, 10, 40, 46, 58);  // glow, reaching the edge
    Fill(pad, 9, 9, 102, 42, 16, 19, 23);   // outline
    Fill(pad, 10, 10, 100, 40, 150, 150, 150);
    Fill(pad, 55, 25, 10, 10, 255, 0, 255);
    ASSERT_TRUE(WritePng(dir + "/pad.png", pad));
    ASSERT_EQ(Make({dir + "/pad.png", dir, "48", "64"}), 0);

    for (int size : {48, 64}) {
        SCOPED_TRACE(size);
        RgbaPicture icon;
        ASSERT_TRUE(ReadPicture(dir + "/padwatch-" + std::to_string(size) + ".png", icon));
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        EXPECT_EQ(At(icon, size / 2, size / 2)[3], 0) << "magenta hole";
        const std::uint8_t* body = At(icon, size / 4, size / 2);
        EXPECT_EQ(body[3], 255);
        EXPECT_EQ(body[0], 150);

        // What stays opaque is the outlined pad, 102 x 42, without backdrop or
        // glow, scaled to the square but for a margin of size / 16, and centred.
        int left = size;
        int top = size;
        int right = -1;
        int bottom = -1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (At(icon, x, y)[3] == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        const int span = size - 2 * (size / 16);
        const int height = span * 42 / 102;
        EXPECT_NEAR(right - left + 1, span, 1);
        EXPECT_NEAR(bottom - top + 1, height, 1);
        const int margin = size / 16;
        const int above = (size - height) / 2;
        EXPECT_NEAR(left, margin, 1);
        EXPECT_NEAR(top, above, 1);

        // No magenta tint bleeds into the pixels at the hole's edge, and wholly transparent
        // pixels carry no colour that a scaling desktop could blend in.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* p = At(icon, x, y);
                if (p[3] != 0) {
                    EXPECT_LE((p[0] + p[2]) / 2 - p[1], 12) << x << "," << y;
                } else {
                    EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(IconMaker, RefusesBadArguments)
{
    ASSERT_TRUE(WritePng(dir + "/pad.png", MakePicture(20, 10, 1, 2, 3)));
    const struct {
        const char* why;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"no sizes", {dir + "/pad.png", dir}, 2},
        {"size not a number", {dir + "/pad.png", dir, "4x"}, 2},
        {"size too small", {dir + "/pad.png", dir, "8"}, 2},
        {"no picture", {dir + "/none.png", dir, "48"}, 1},
        {"no output folder", {dir + "/pad.png", dir + "/none", "48"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Make(c.arguments), c.status);
    }
}

}  // namespace
