// Checks on the committed pictures: what the program's markers and colour key rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_set.h"
#include "picture_read.h"
#include "testkit_files.h"
#include "testkit_process.h"

namespace {

std::string DataPath(const std::string& name)
{
    return std::string(PICTURE_DIR) + "/" + name;
}

RgbaPicture LoadPicture(const std::string& path)
{
    RgbaPicture picture;
    if (!ReadPicture(path, picture))
        ADD_FAILURE() << "can't read " << path << ": " << SDL_GetError();
    return picture;
}

bool IsKey(Rgb c)
{
    return c == KEY_COLOUR;
}

// Red and blue both well above green: the hue of the key. Besides colours close to
// it, this catches the purple fringe that blending a dark outline into the key leaves.
bool HasKeyHue(Rgb c)
{
    return c.r - c.g >= 40 && c.b - c.g >= 40;
}

TEST(PictureFiles, HaveTheirSizesAndNoAlphaChannel)
{
    struct Expected {
        ImageSlot slot;
        int width, height;
    };
    const Expected expected[] = {{IMAGE_PAD, 293, 196}, {IMAGE_ARROWS, 48, 48}, {IMAGE_BULLSEYE, 24, 24}};
    for (const Expected& e : expected) {
        const char* name = imageFiles[e.slot];
        SCOPED_TRACE(name);
        const RgbaPicture picture = LoadPicture(DataPath(name));
        EXPECT_EQ(picture.width, e.width);
        EXPECT_EQ(picture.height, e.height);
        // IHDR colour type, right after the 8-byte signature, length, type, width, height and depth.
        const std::string bytes = ReadFile(DataPath(name));
        ASSERT_GT(bytes.size(), 25U);
        EXPECT_EQ(bytes[25], 2) << "expected colour type 2 (RGB)";
    }
}

TEST(PictureFiles, KeyColourIsExactOrAbsent)
{
    for (int slot = 0; slot < IMAGE_COUNT; ++slot) {
        const char* name = imageFiles[slot];
        SCOPED_TRACE(name);
        const RgbaPicture picture = LoadPicture(DataPath(name));
        ASSERT_FALSE(picture.pixels.empty());
        int offenders = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const Rgb c = ColourAt(picture, x, y);
                if (IsKey(c) || !HasKeyHue(c))
                    continue;
                if (++offenders <= 5)
                    ADD_FAILURE() << "near-magenta " << c << " at " << x << ", " << y;
            }
        EXPECT_EQ(offenders, 0);
    }
}

// A key pixel inside a marker box would never be restored by the program, so a
// marker drawn over it once would stay there.
TEST(PadPicture, NoKeyColourInsideAnyMarkerBox)
{
    struct Box {
        const char* what;
        int spotX, spotY;
    };
    const Box boxes[] = {
        {"up", 70, 23},        {"right", 89, 40},     {"down", 69, 57},      {"left", 49, 41},    {"button 0", 223, 63},
        {"button 1", 242, 47}, {"button 2", 203, 47}, {"button 3", 222, 30}, {"button 4", 86, 7}, {"button 5", 208, 7},
    };
    const RgbaPicture pad = LoadPicture(DataPath(imageFiles[IMAGE_PAD]));
    ASSERT_EQ(pad.width, 293);
    ASSERT_EQ(pad.height, 196);
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.what);
        int keyed = 0;
        for (int y = std::max(0, box.spotY - 12); y < std::min(pad.height, box.spotY + 12); ++y)
            for (int x = std::max(0, box.spotX - 12); x < std::min(pad.width, box.spotX + 12); ++x)
                keyed += IsKey(ColourAt(pad, x, y));
        EXPECT_EQ(keyed, 0);
    }
}

struct Cell {
    int painted = 0;
    bool borderKeyed = true;
};

Cell InspectCell(const RgbaPicture& picture, int left, int top)
{
    Cell cell;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool key = IsKey(ColourAt(picture, left + x, top + y));
            cell.painted += !key;
            if ((x == 0 || y == 0 || x == 23 || y == 23) && !key)
                cell.borderKeyed = false;
        }
    return cell;
}

// An arrow's head, wider than its shaft, lies in the half of the cell it points to.
TEST(ArrowSheet, EachCellHoldsAKeyedArrowPointingItsWay)
{
    struct Expected {
        const char* what;
        int left, top;
        int dx, dy;
    };
    const Expected cells[] = {
        {"up", 0, 0, 0, -1}, {"right", 24, 0, 1, 0}, {"down", 24, 24, 0, 1}, {"left", 0, 24, -1, 0}};
    const RgbaPicture sheet = LoadPicture(DataPath(imageFiles[IMAGE_ARROWS]));
    ASSERT_EQ(sheet.width, 48);
    ASSERT_EQ(sheet.height, 48);
    for (const Expected& e : cells) {
        SCOPED_TRACE(e.what);
        const Cell cell = InspectCell(sheet, e.left, e.top);
        EXPECT_GE(cell.painted, 24 * 24 / 5) << "arrow too small to see";
        EXPECT_TRUE(cell.borderKeyed) << "arrow touches the cell edge";

        // Line i runs across the arrow at position i along its axis, counted in the pointing direction.
        int widestBack = 0;
        int widestFront = 0;
        for (int i = 0; i < 24; ++i) {
            const int along = (e.dx + e.dy) > 0 ? i : 23 - i;
            int width = 0;
            for (int j = 0; j < 24; ++j) {
                const int x = e.dx != 0 ? along : j;
                const int y = e.dx != 0 ? j : along;
                width += !IsKey(ColourAt(sheet, e.left + x, e.top + y));
            }
            int& widest = i < 12 ? widestBack : widestFront;
            widest = std::max(widest, width);
        }
        EXPECT_GT(widestFront, widestBack + 4) << "head is not on the pointing side";
    }
}

TEST(Bullseye, IsAKeyedTargetWithItsDotInTheMiddle)
{
    const RgbaPicture marker = LoadPicture(DataPath(imageFiles[IMAGE_BULLSEYE]));
    ASSERT_EQ(marker.width, 24);
    ASSERT_EQ(marker.height, 24);
    const Cell cell = InspectCell(marker, 0, 0);
    EXPECT_GE(cell.painted, 24 * 24 / 4);
    EXPECT_TRUE(cell.borderKeyed);
    // Dot in the middle, a keyed gap around it, then the ring: the face button shows through the gap.
    EXPECT_FALSE(IsKey(ColourAt(marker, 12, 12)));
    int gap = 0;
    for (int x = 12; x < 23; ++x)
        gap += IsKey(ColourAt(marker, x, 12));
    EXPECT_GT(gap, 0) << "no gap between dot and ring";
    EXPECT_FALSE(IsKey(ColourAt(marker, 12 + 8, 12))) << "no ring";
}

// A changed generator with stale committed pictures fails here: rerun the "pictures" target.
// The bytes too: rebuilding the pictures on either release must leave the tree clean.
TEST(PictureFiles, GeneratorReproducesTheCommittedFiles)
{
    ScratchDir folder;
    ASSERT_FALSE(folder.path.empty());
    const ToolResult made = RunTool({MAKE_PICTURES, folder.path}, EnvironmentWith({}), 60);
    ASSERT_EQ(made.status, 0) << MAKE_PICTURES << ": " << made.err;
    for (int slot = 0; slot < IMAGE_COUNT; ++slot) {
        const char* name = imageFiles[slot];
        SCOPED_TRACE(name);
        const std::string path = folder.path + "/" + name;
        const RgbaPicture fresh = LoadPicture(path);
        const RgbaPicture committed = LoadPicture(DataPath(name));
        EXPECT_FALSE(fresh.pixels.empty());
        const PictureDiff diff = ComparePictures(committed, fresh);
        EXPECT_EQ(diff.count, 0) << "data/" << name << " is stale: " << DescribeDiff(committed, fresh, diff);
        const std::string freshBytes = ReadFile(path);
        EXPECT_FALSE(freshBytes.empty());
        EXPECT_TRUE(freshBytes == ReadFile(DataPath(name)))
            << "data/" << name << ": the generator wrote other bytes (" << freshBytes.size() << " against "
            << ReadFile(DataPath(name)).size() << ")";
    }
}

}  // namespace
