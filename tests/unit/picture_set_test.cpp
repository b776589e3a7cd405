// In-process: LoadImageSet over broken and unusual pictures, and the view's
// clipping with pictures of odd sizes.
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "image_set.h"
#include "marker_spots.h"
#include "observed.h"
#include "pad_state.h"
#include "pad_view.h"
#include "picture_read.h"
#include "png_variants.h"
#include "surface_fill.h"
#include "testkit_files.h"

#include "sanitized_build.h"

#if PADWATCH_SANITIZE
// From the sanitizer runtime (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr Rgb PAD_COLOUR = {40, 90, 160};
constexpr Rgb ARROW_COLOUR = {250, 200, 10};
constexpr Rgb BULLSEYE_COLOUR = {200, 20, 30};
constexpr Rgb BACKGROUND = {1, 2, 3};

// Under the sanitizer its own allocator serves malloc, so its runtime gives the count. Otherwise
// two glibc figures are added: uordblks for blocks inside its heaps, hblkhd for blocks mapped on
// their own. A pad picture's 293 * 196 * 3 = 172284 bytes is above the default 128 KiB mapping
// threshold, so without hblkhd a leaked one could go unseen.
size_t HeapInUse()
{
#if PADWATCH_SANITIZE
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// When the surface can't be read or the point lies past the right or bottom edge, the test is
// marked failed and black is returned, so the caller still runs on.
Rgb PixelAt(SDL_Surface* surface, int x, int y)
{
    RgbaPicture picture;
    if (!SurfacePicture(surface, picture) || x >= picture.width || y >= picture.height) {
        ADD_FAILURE() << "can't read pixel (" << x << "," << y << ")";
        return {};
    }
    return ColourAt(picture, x, y);
}

std::string Show(Rgb c)
{
    std::ostringstream out;
    out << c;
    return out.str();
}

::testing::AssertionResult PixelIs(SDL_Surface* surface, int x, int y, Rgb want)
{
    const Rgb got = PixelAt(surface, x, y);
    if (got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << got << ", want " << want;
}

// Gives each test a scratch directory and the picture paths in it, and shares one screen among the
// tests of a suite. RefreshPadView draws from the global padState, so it's cleared before and
// after a test; flags left set would otherwise show up as marks in the next one.
class PictureSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to come before SDL_Init, which picks the video driver; dummy needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL_ANYFORMAT lets SDL return a depth other than 24, so tests compare with
        // screen->format. SDL owns the surface and SDL_Quit frees it; gtest runs this setup again
        // for each suite derived from the fixture, which replaces the pointer.
        screen = SDL_SetVideoMode(293, 196, 24, SDL_ANYFORMAT);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        dir = scratch.path;
        ASSERT_FALSE(dir.empty());
        for (int i = 0; i < IMAGE_COUNT; ++i)
            paths[i] = dir + "/" + imageFiles[i];
        // The entries only borrow the strings in paths, so a path can't be changed after this
        // without taking its c_str() again. The extra last entry ends the list with a null.
        for (int i = 0; i < IMAGE_COUNT; ++i)
            files[i] = paths[i].c_str();
        files[IMAGE_COUNT] = nullptr;
        padState = PadState{};
    }

    void TearDown() override { padState = PadState{}; }

    // The pad picture is as large as the screen, 293 x 196, so a blit at the origin covers the
    // window. A failed ASSERT here leaves only this helper; the test that called it goes on.
    void WriteGoodSet(PngKind kind = PngKind::Rgb8)
    {
        ASSERT_TRUE(WriteFile(paths[IMAGE_PAD], EncodeKindPng(kind, 293, 196, PAD_COLOUR)));
        ASSERT_TRUE(WriteFile(paths[IMAGE_ARROWS], EncodeKindPng(kind, 48, 48, ARROW_COLOUR)));
        ASSERT_TRUE(WriteFile(paths[IMAGE_BULLSEYE], EncodeKindPng(kind, 24, 24, BULLSEYE_COLOUR)));
    }

    static SDL_Surface* screen;
    ScratchDir scratch;
    std::string dir;
    std::string paths[IMAGE_COUNT];
    const char* files[IMAGE_COUNT + 1] = {};
};

SDL_Surface* PictureSet::screen = nullptr;

// ---- pictures that can't be read ----

struct BrokenCase {
    const char* name;
    int slot;
    Breakage breakage;
};

// Each row spoils one picture and leaves the other two good, so a failure can come after other
// pictures have already been loaded, and those have to be released too.
constexpr BrokenCase BROKEN_CASES[] = {
    {"pad picture missing", IMAGE_PAD, Breakage::Missing},
    {"arrow sheet missing", IMAGE_ARROWS, Breakage::Missing},
    {"bullseye missing", IMAGE_BULLSEYE, Breakage::Missing},
    {"pad picture an empty file", IMAGE_PAD, Breakage::Empty},
    {"arrow sheet a truncated PNG", IMAGE_ARROWS, Breakage::Truncated},
    {"bullseye random bytes named .png", IMAGE_BULLSEYE, Breakage::RandomBytes},
    {"arrow sheet a directory", IMAGE_ARROWS, Breakage::Directory},
};

void Break(const std::string& path, Breakage breakage)
{
    // The good bytes are read first because the file is then removed. It has to go even for cases
    // that write something new: a directory can't be made while a file holds the name.
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(WriteBroken(path, bytes, breakage));
}

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadablePicture : public PictureSet, public testing::WithParamInterface<BrokenCase> {};

TEST_P(UnreadablePicture, FailsWithEverySlotNullAndNothingLeaked)
{
    const BrokenCase& c = GetParam();
    WriteGoodSet();
    Break(paths[c.slot], c.breakage);

    SDL_Surface* slots[IMAGE_COUNT];
    // Warm-up: SDL_image sets up its loaders on first use.
    ASSERT_EQ(LoadImageSet(files, slots), -1);
    const size_t before = HeapInUse();
    // Repeating the load magnifies a small leak: 32768 bytes over 20 rounds is about 1638 a round,
    // so a steady leak larger than that fails the limit.
    constexpr int ROUNDS = 20;
    int failures = 0;
    bool allNull = true;
    for (int round = 0; round < ROUNDS; ++round) {
        // Each round starts from non-null slots, so a null found afterwards was written by that
        // round's call and isn't left over from an earlier one.
        for (auto& slot : slots)
            slot = reinterpret_cast<SDL_Surface*>(&slots);  // anything but null
        failures += LoadImageSet(files, slots) == -1 ? 1 : 0;
        for (const auto* slot : slots)
            allNull = allNull && slot == nullptr;
    }
    // Both sizes are made signed before the subtraction, since the heap may also shrink: 1000
    // bytes before and 900 after give -100, where size_t would wrap to a huge number.
    const long grown = static_cast<long>(HeapInUse()) - static_cast<long>(before);
    EXPECT_EQ(failures, ROUNDS);
    EXPECT_TRUE(allNull);
    // One leaked pad picture alone is 293 * 196 * 3 bytes or more.
    EXPECT_LT(grown, 32 * 1024) << "heap grew by " << grown << " bytes over " << ROUNDS << " failed loads";

    PrintObserved("pictures", c.name,
                  "LoadImageSet -1 " + std::to_string(failures) + "/" + std::to_string(ROUNDS) + " times, slots " +
                      (allNull ? "all null" : "NOT null") + ", heap +" + std::to_string(grown) + " B");
    std::error_code error;
    // remove_all copes with each kind of breakage: a file, a directory, or nothing at all, which
    // it doesn't count as an error.
    std::filesystem::remove_all(paths[c.slot], error);
    ASSERT_FALSE(error) << error.message();
}

INSTANTIATE_TEST_SUITE_P(PictureSet, UnreadablePicture, testing::ValuesIn(BROKEN_CASES), CaseParamName<BrokenCase>);

// ---- pictures of every PNG kind ----

constexpr PngKind KINDS[] = {PngKind::Palette8, PngKind::Grey8, PngKind::Grey16, PngKind::GreyAlpha8,
                             PngKind::Rgb16,    PngKind::Rgba8, PngKind::Rgba16};

class EveryPngKind : public PictureSet, public testing::WithParamInterface<PngKind> {};

TEST_P(EveryPngKind, LoadsInDisplayFormatWithMagentaKeyedOut)
{
    const PngKind kind = GetParam();
    WriteGoodSet(kind);
    ASSERT_EQ(LoadImageSet(files, images), 0) << SDL_GetError();

    const bool grey = kind == PngKind::Grey8 || kind == PngKind::Grey16 || kind == PngKind::GreyAlpha8;
    for (SDL_Surface* image : images) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format->BitsPerPixel, screen->format->BitsPerPixel);
        EXPECT_TRUE(image->flags & SDL_SRCCOLORKEY);
        // The key is kept as a mapped pixel value, so magenta has to be mapped through this
        // image's own format before comparing.
        EXPECT_EQ(image->format->colorkey, SDL_MapRGB(image->format, 255, 0, 255));
    }
    EXPECT_EQ(images[IMAGE_PAD]->w, 293);
    EXPECT_EQ(images[IMAGE_PAD]->h, 196);

    FillSurface(screen, BACKGROUND);
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    // Grey kinds are expected to show the pad colour's green value in all three channels: (40, 90,
    // 160) becomes (90, 90, 90).
    const Rgb body = grey ? Rgb{PAD_COLOUR.g, PAD_COLOUR.g, PAD_COLOUR.g} : PAD_COLOUR;
    EXPECT_TRUE(PixelIs(screen, 100, 100, body));
    // The magenta corner is skipped; grey kinds have a black corner instead.
    EXPECT_TRUE(PixelIs(screen, 0, 0, grey ? Rgb{0, 0, 0} : BACKGROUND));
    const Rgb halfAlpha = PixelAt(screen, 292, 0);
    FreeImageSet(files, images);

    PrintObserved("pictures", std::string(PngKindName(kind)) + " PNGs as all three pictures",
                  std::string("loaded, display format, magenta ") + (grey ? "n/a (grey)" : "keyed out") +
                      ", half-alpha pixel shows " + Show(halfAlpha));
}

INSTANTIATE_TEST_SUITE_P(PictureSet, EveryPngKind, testing::ValuesIn(KINDS),
                         [](const testing::TestParamInfo<PngKind>& info) {
                             return CaseTestName(PngKindName(info.param));
                         });

// ---- odd sizes: the view clips to the window and to the pad picture ----

TEST_F(PictureSet, OnePixelPadPictureRestoresNothingButMarksStillDraw)
{
    WriteGoodSet();
    ASSERT_TRUE(WriteFile(paths[IMAGE_PAD], EncodeKindPng(PngKind::Rgb8, 1, 1, PAD_COLOUR)));
    ASSERT_EQ(LoadImageSet(files, images), 0) << SDL_GetError();
    ASSERT_EQ(images[IMAGE_PAD]->w, 1);

    FillSurface(screen, BACKGROUND);
    for (auto& flag : padState.direction)
        flag = 1;
    for (auto& flag : padState.button)
        flag = 1;
    RefreshPadView(screen);
    EXPECT_TRUE(PixelIs(screen, ARROW_SPOT_X[DIR_UP], ARROW_SPOT_Y[DIR_UP], ARROW_COLOUR));
    EXPECT_TRUE(PixelIs(screen, BUTTON_SPOT_X[0], BUTTON_SPOT_Y[0], BULLSEYE_COLOUR));
    EXPECT_TRUE(PixelIs(screen, BUTTON_SPOT_X[4], 0, BULLSEYE_COLOUR)) << "button 4, clipped at the top";

    // A restore from a 1 x 1 picture copies nothing back: the marks stay.
    padState = PadState{};
    RefreshPadView(screen);
    EXPECT_TRUE(PixelIs(screen, ARROW_SPOT_X[DIR_UP], ARROW_SPOT_Y[DIR_UP], ARROW_COLOUR));
    EXPECT_TRUE(PixelIs(screen, 150, 150, BACKGROUND));
    FreeImageSet(files, images);
    PrintObserved("pictures", "1 x 1 pad picture",
                  "loads; marks drawn, button 4 clipped at row 0; restores copy nothing, marks stay after release");
}

TEST_F(PictureSet, HugeBullseyeIsClippedToTheWindow)
{
    WriteGoodSet();
    ASSERT_TRUE(WriteFile(paths[IMAGE_BULLSEYE], EncodeKindPng(PngKind::Rgb8, 4000, 4000, BULLSEYE_COLOUR)));
    ASSERT_EQ(LoadImageSet(files, images), 0) << SDL_GetError();
    ASSERT_EQ(images[IMAGE_BULLSEYE]->w, 4000);

    FillSurface(screen, BACKGROUND);
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    padState.button[0] = 1;
    RefreshPadView(screen);
    // Drawn from button 0's corner to the window's far corner.
    const MarkerCorner corner = MarkerBoxCorner(DIR_COUNT + 0);
    const std::string from = "(" + std::to_string(corner.x) + "," + std::to_string(corner.y) + ")";
    // Four probes mark out the drawn area: one just inside its top left corner, one on the
    // window's last pixel, and one each just left of it and just above it, where the pad still
    // shows.
    EXPECT_TRUE(PixelIs(screen, corner.x + 1, corner.y + 1, BULLSEYE_COLOUR));
    EXPECT_TRUE(PixelIs(screen, PAD_WIDTH - 1, PAD_HEIGHT - 1, BULLSEYE_COLOUR));
    EXPECT_TRUE(PixelIs(screen, corner.x - 1, PAD_HEIGHT - 1, PAD_COLOUR));
    EXPECT_TRUE(PixelIs(screen, PAD_WIDTH - 1, corner.y - 1, PAD_COLOUR));

    // The release restores button 0's box only; the overspill stays.
    padState.button[0] = 0;
    RefreshPadView(screen);
    EXPECT_TRUE(PixelIs(screen, BUTTON_SPOT_X[0], BUTTON_SPOT_Y[0], PAD_COLOUR));
    EXPECT_TRUE(PixelIs(screen, PAD_WIDTH - 1, PAD_HEIGHT - 1, BULLSEYE_COLOUR));
    FreeImageSet(files, images);
    PrintObserved("pictures", "4000 x 4000 bullseye",
                  "loads; drawn from " + from + " clipped to the window's edge; release restores only the 24 x 24 box");
}

}  // namespace
