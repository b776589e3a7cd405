// Checks on the committed pictures: what the program's markers and colour key rely on.
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Rgb {
    int r, g, b;
};

// A loaded picture as plain RGB values, read through the surface's own pixel format.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::string DataPath(const std::string& name) { return std::string(PICTURE_DIR) + "/" + name; }

Picture LoadPicture(const std::string& path)
{
    Picture picture;
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) {
        ADD_FAILURE() << "IMG_Load " << path << ": " << SDL_GetError();
        return picture;
    }
    SDL_LockSurface(surface);
    picture.width = surface->w;
    picture.height = surface->h;
    const int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            const Uint8* at = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
            Uint32 value = 0;
            switch (bytes) {
            case 1: value = *at; break;
            case 2: value = *reinterpret_cast<const Uint16*>(at); break;
            case 3:
                value = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (at[0] | at[1] << 8 | at[2] << 16)
                                                        : (at[2] | at[1] << 8 | at[0] << 16);
                break;
            default: value = *reinterpret_cast<const Uint32*>(at); break;
            }
            Uint8 r, g, b;
            SDL_GetRGB(value, surface->format, &r, &g, &b);
            picture.pixels.push_back({r, g, b});
        }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return picture;
}

bool IsKey(Rgb c) { return c.r == 255 && c.g == 0 && c.b == 255; }

// Red and blue both well above green: the hue of the key. Besides colours close to
// it, this catches the purple fringe that blending a dark outline into the key leaves.
bool HasKeyHue(Rgb c) { return c.r - c.g >= 40 && c.b - c.g >= 40; }

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const pictureNames[] = {"dorvane.png", "arrowed.png", "bullseye.png"};

TEST(PictureFiles, HaveTheirSizesAndNoAlphaChannel)
{
    struct Expected {
        const char* name;
        int width, height;
    };
    const Expected expected[] = {{"dorvane.png", 293, 196}, {"arrowed.png", 48, 48}, {"bullseye.png", 24, 24}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const Picture picture = LoadPicture(DataPath(e.name));
        EXPECT_EQ(picture.width, e.width);
        EXPECT_EQ(picture.height, e.height);
        // IHDR colour type, right after the 8-byte signature, length, type, width, height and depth.
        const std::vector<unsigned char> bytes = ReadBytes(DataPath(e.name));
        ASSERT_GT(bytes.size(), 25u);
        EXPECT_EQ(bytes[25], 2) << "expected colour type 2 (RGB)";
    }
}

TEST(PictureFiles, KeyColourIsExactOrAbsent)
{
    for (const char* name : pictureNames) {
        SCOPED_TRACE(name);
        const Picture picture = LoadPicture(DataPath(name));
        ASSERT_FALSE(picture.pixels.empty());
        int offenders = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const Rgb c = picture.At(x, y);
                if (IsKey(c) || !HasKeyHue(c))
                    continue;
                if (++offenders <= 5)
                    ADD_FAILURE() << "near-magenta (" << c.r << ", " << c.g << ", " << c.b << ") at " << x << ", "
                                  << y;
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
        {"up", 70, 23},      {"right", 89, 40},    {"down", 69, 57},     {"left", 49, 41},
        {"button 0", 223, 63}, {"button 1", 242, 47}, {"button 2", 203, 47}, {"button 3", 222, 30},
        {"button 4", 86, 7},   {"button 5", 208, 7},
    };
    const Picture pad = LoadPicture(DataPath("dorvane.png"));
    ASSERT_EQ(pad.width, 293);
    ASSERT_EQ(pad.height, 196);
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.what);
        int keyed = 0;
        for (int y = std::max(0, box.spotY - 12); y < std::min(pad.height, box.spotY + 12); ++y)
            for (int x = std::max(0, box.spotX - 12); x < std::min(pad.width, box.spotX + 12); ++x)
                keyed += IsKey(pad.At(x, y));
        EXPECT_EQ(keyed, 0);
    }
}

struct Cell {
    int painted = 0;
    bool borderKeyed = true;
};

Cell InspectCell(const Picture& picture, int left, int top)
{
    Cell cell;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool key = IsKey(picture.At(left + x, top + y));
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
    const Expected cells[] = {{"up", 0, 0, 0, -1}, {"right", 24, 0, 1, 0}, {"down", 24, 24, 0, 1}, {"left", 0, 24, -1, 0}};
    const Picture sheet = LoadPicture(DataPath("arrowed.png"));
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
                width += !IsKey(sheet.At(e.left + x, e.top + y));
            }
            int& widest = i < 12 ? widestBack : widestFront;
            widest = std::max(widest, width);
        }
        EXPECT_GT(widestFront, widestBack + 4) << "head is not on the pointing side";
    }
}

TEST(Bullseye, IsAKeyedTargetWithItsDotInTheMiddle)
{
    const Picture marker = LoadPicture(DataPath("bullseye.png"));
    ASSERT_EQ(marker.width, 24);
    ASSERT_EQ(marker.height, 24);
    const Cell cell = InspectCell(marker, 0, 0);
    EXPECT_GE(cell.painted, 24 * 24 / 4);
    EXPECT_TRUE(cell.borderKeyed);
    // Dot in the middle, a keyed gap around it, then the ring: the face button shows through the gap.
    EXPECT_FALSE(IsKey(marker.At(12, 12)));
    int gap = 0;
    for (int x = 12; x < 23; ++x)
        gap += IsKey(marker.At(x, 12));
    EXPECT_GT(gap, 0) << "no gap between dot and ring";
    EXPECT_FALSE(IsKey(marker.At(12 + 8, 12))) << "no ring";
}

// A changed generator with stale committed pictures fails here: rerun the "pictures" target.
TEST(PictureFiles, GeneratorReproducesTheCommittedFiles)
{
    char folder[] = "/tmp/picture_checks.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string command = std::string("'") + MAKE_PICTURES + "' '" + folder + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    for (const char* name : pictureNames) {
        SCOPED_TRACE(name);
        const std::string made = std::string(folder) + "/" + name;
        const std::vector<unsigned char> fresh = ReadBytes(made);
        EXPECT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == ReadBytes(DataPath(name))) << "data/" << name << " is stale";
        std::remove(made.c_str());
    }
    rmdir(folder);
}

}  // namespace
