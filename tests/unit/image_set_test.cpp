/*
 * Checks LoadImageSet and FreeImageSet against real picture files written to a scratch folder. SDL
 * starts once on the dummy video driver; before each fixture test a video mode is ensured, three
 * small PNGs are written and the slot array is filled with marker pointers. The tests then compare
 * the slots, the pixels drawn from them and surfaceCalls, a global record of surface traffic
 * shared by all the tests. That record has to be reset before a load whose calls are to be judged
 * on their own.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "image_set.h"
#include "observed.h"
#include "picture_read.h"
#include "png_variants.h"
#include "png_writer.h"
#include "runtime_quirks.h"
#include "surface_fill.h"
#include "sdl_fake.h"
#include "testkit_files.h"

namespace {

struct VideoEnvironment : testing::Environment {
    void SetUp() override
    {
        // The driver has to be chosen before SDL_Init, which reads this variable when it opens the
        // video subsystem.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

// Registration happens while globals are initialised, before main runs the tests. GoogleTest takes
// ownership of the object, so nothing here deletes it.
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new VideoEnvironment);

// Small pictures whose every pixel differs, with some pure magenta among them.
RgbaPicture Gradient(int width, int height, Uint8 blue, const std::vector<std::pair<int, int>>& keyed)
{
    // Red follows x and green follows y: pixel (2, 1) is (80, 60, blue). The casts would wrap from
    // x = 8 (260) and y = 11 (260), so pictures must stay at most 8 wide and 11 high to keep their
    // colours distinct.
    RgbaPicture picture = MakePicture(width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetColour(picture, x, y, {static_cast<Uint8>(20 + 30 * x), static_cast<Uint8>(40 + 20 * y), blue});
    // The keyed pixels go in last, over the gradient colours already there.
    for (const auto& [x, y] : keyed)
        SetColour(picture, x, y, KEY_COLOUR);
    return picture;
}

// No gradient pixel has this colour, since their red starts at 20, so a pixel showing it can only
// be one the blit left alone.
constexpr Rgb canvas = {10, 20, 30};

struct ImageSetTest : testing::Test {
    ScratchDir scratch;
    std::string dir;
    std::vector<RgbaPicture> pictures;
    std::string good[3];
    // Distinct non-null values that the loader must overwrite or leave alone; never dereferenced.
    char marks[4] = {};
    // One slot more than the three files need: the last one shows whether the loader writes past
    // the list.
    SDL_Surface* slots[4] = {};

    void SetUp() override
    {
        // The mode outlives a test, so it is normally set once. The test that restarts the video
        // subsystem can leave none behind, and the next SetUp then sets it again.
        if (SDL_GetVideoSurface() == nullptr) {
            ASSERT_NE(SDL_SetVideoMode(293, 196, 24, SDL_ANYFORMAT), nullptr) << SDL_GetError();
        }
        dir = scratch.path;
        ASSERT_FALSE(dir.empty());
        // Sizes and blue values differ between the three, so a picture in the wrong slot shows up
        // in both, and each has at least one magenta pixel to test the key.
        pictures = {Gradient(7, 5, 7, {{1, 1}, {6, 4}}), Gradient(6, 4, 99, {{0, 0}}), Gradient(3, 3, 200, {{1, 1}})};
        const char* names[3] = {"pad.png", "sheet.png", "mark.png"};
        for (int i = 0; i < 3; ++i) {
            good[i] = dir + "/" + names[i];
            ASSERT_TRUE(WritePng(good[i], pictures[i]));
        }
        // Reset last, so that nothing done during the set-up counts as the test's own calls.
        surfaceCalls = {};
        FillSlotsWithMarks();
    }

    SDL_Surface* Mark(int i) { return reinterpret_cast<SDL_Surface*>(&marks[i]); }
    void FillSlotsWithMarks()
    {
        for (int i = 0; i < 4; ++i)
            slots[i] = Mark(i);
    }
};

TEST_F(ImageSetTest, LoadsEveryFileInTheDisplayFormatWithMagentaKeyedOut)
{
    const char* files[] = {good[0].c_str(), good[1].c_str(), good[2].c_str(), nullptr};
    ASSERT_EQ(LoadImageSet(files, slots), 0);
    // The null after the third name ends the load, so the fourth slot must keep its mark.
    EXPECT_EQ(slots[3], Mark(3));
    EXPECT_EQ(surfaceCalls.loads, (std::vector<std::string>{good[0], good[1], good[2]}));

    SDL_Surface* screen = SDL_GetVideoSurface();
    const SDL_PixelFormat* display = screen->format;
    // Fatal on a mismatch, because the loop below indexes colorKeys by picture.
    ASSERT_EQ(surfaceCalls.colorKeys.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        SDL_Surface* surface = slots[i];
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surfaceCalls.live.count(surface), 1U) << "not a surface of this load";
        EXPECT_EQ(surface->w, pictures[i].width);
        EXPECT_EQ(surface->h, pictures[i].height);
        EXPECT_EQ(surface->format->BitsPerPixel, display->BitsPerPixel);
        EXPECT_EQ(surface->format->Rmask, display->Rmask);
        EXPECT_EQ(surface->format->Gmask, display->Gmask);
        EXPECT_EQ(surface->format->Bmask, display->Bmask);
        // Masking with both flags and expecting one of them catches a missing key as well as an
        // unwanted RLE flag.
        EXPECT_EQ(surface->flags & (SDL_SRCCOLORKEY | SDL_RLEACCEL), Uint32(SDL_SRCCOLORKEY));
        EXPECT_EQ(surface->format->colorkey, SDL_MapRGB(surface->format, 255, 0, 255));
        EXPECT_EQ(surfaceCalls.colorKeys[i].surface, surface);
        EXPECT_EQ(surfaceCalls.colorKeys[i].flags, Uint32(SDL_SRCCOLORKEY)) << "the key alone, no RLE";
        EXPECT_EQ(surfaceCalls.colorKeys[i].key, SDL_MapRGB(surface->format, 255, 0, 255));

        // Drawn over a plain canvas, magenta pixels leave the canvas showing.
        FillSurface(screen, canvas);
        // The picture lands at the top left corner, so its own coordinates are also the screen's.
        // In pad.png, (1, 1) is keyed and must show (10, 20, 30), while (2, 1) must show (80, 60,
        // 7).
        SDL_BlitSurface(surface, nullptr, screen, nullptr);
        RgbaPicture shown;
        ASSERT_TRUE(SurfacePicture(screen, shown)) << SDL_GetError();
        for (int y = 0; y < pictures[i].height; ++y) {
            for (int x = 0; x < pictures[i].width; ++x) {
                const Rgb source = ColourAt(pictures[i], x, y);
                EXPECT_EQ(ColourAt(shown, x, y), source == KEY_COLOUR ? canvas : source) << "at " << x << ", " << y;
            }
        }
    }
    // Only the converted surfaces remain; the loaded ones were freed at once.
    EXPECT_EQ(surfaceCalls.live, (std::set<SDL_Surface*>{slots[0], slots[1], slots[2]}));

    // The addresses are saved before the call and afterwards only compared; the surfaces behind
    // them are gone by then.
    const SDL_Surface* const loaded[3] = {slots[0], slots[1], slots[2]};
    FreeImageSet(files, slots);
    EXPECT_TRUE(surfaceCalls.live.empty());
    EXPECT_EQ(surfaceCalls.doubleFrees, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots[i], loaded[i]) << "slots keep their stale pointers";
}

struct FailureCase {
    const char* what;
    int missingAt;  // index of the bad file
    Breakage breakage;
};

TEST_F(ImageSetTest, FailureLeavesEverySlotNullAndNothingAllocated)
{
    const FailureCase cases[] = {
        {"first missing", 0, Breakage::Missing},     {"second missing", 1, Breakage::Missing},
        {"third missing", 2, Breakage::Missing},     {"first not a picture", 0, Breakage::Text},
        {"second not a picture", 1, Breakage::Text},
    };
    // Gives every case a fresh file name, so a file left by an earlier case cannot stand in for
    // one that should be missing.
    int round = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string names[3] = {good[0], good[1], good[2]};
        names[c.missingAt] = dir + "/broken" + std::to_string(round++) + ".png";
        ASSERT_TRUE(WriteBroken(names[c.missingAt], "", c.breakage));
        const char* files[] = {names[0].c_str(), names[1].c_str(), names[2].c_str(), nullptr};
        // Marks are put back for each case, otherwise the nulls left by the previous failure would
        // satisfy the checks below.
        surfaceCalls = {};
        FillSlotsWithMarks();

        EXPECT_EQ(LoadImageSet(files, slots), -1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(slots[i], nullptr) << "slot " << i;
        EXPECT_EQ(slots[3], Mark(3)) << "beyond the list";
        EXPECT_TRUE(surfaceCalls.live.empty());
        // The names before the bad one are the expected loads: missingAt 2 expects the first two,
        // missingAt 0 expects none.
        EXPECT_EQ(surfaceCalls.doubleFrees, 0);
        // Loading stops at the bad file, which never reaches SDL_image: missing, or not a PNG.
        EXPECT_EQ(surfaceCalls.loads, std::vector<std::string>(names, names + c.missingAt));
    }
}

TEST_F(ImageSetTest, ConversionFailureWithoutAVideoModeIsALoadFailure)
{
    // Restarting the subsystem is meant to drop the video mode, which leaves the loader without a
    // display format to convert to.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    if (HasQuirk(Quirk::KeepsVideoSurfaceOnVideoReinit)) {
        // This library keeps the surface across the re-init; the check below proves the row.
        ASSERT_NE(SDL_GetVideoSurface(), nullptr) << "the quirk table says the surface stays";
        GTEST_SKIP() << "sdl12-compat 1.2." << LoadedSdlPatch()
                     << " keeps the video surface across a video re-init: no way back to no video mode here";
    }
    ASSERT_EQ(SDL_GetVideoSurface(), nullptr);

    const char* files[] = {good[0].c_str(), good[1].c_str(), good[2].c_str(), nullptr};
    EXPECT_EQ(LoadImageSet(files, slots), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots[i], nullptr) << "slot " << i;
    // The first picture is decoded, its conversion fails, and the second is never tried.
    EXPECT_EQ(surfaceCalls.loads, std::vector<std::string>{good[0]});
    EXPECT_TRUE(surfaceCalls.live.empty()) << "the loaded picture must be freed too";
    EXPECT_EQ(surfaceCalls.doubleFrees, 0);
}

TEST_F(ImageSetTest, NullArgumentsAndAnEmptyListTouchNothing)
{
    // A valid list, so that in the second call the null slot array is the only thing wrong.
    const char* files[] = {good[0].c_str(), nullptr};
    EXPECT_EQ(LoadImageSet(nullptr, slots), -1);
    EXPECT_EQ(LoadImageSet(files, nullptr), -1);
    EXPECT_EQ(LoadImageSet(nullptr, nullptr), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slots[i], Mark(i));

    // An empty list counts as success, unlike a null one: the result is 0, and freeing it is
    // equally a no-op.
    const char* empty[] = {nullptr};
    EXPECT_EQ(LoadImageSet(empty, slots), 0);
    FreeImageSet(empty, slots);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slots[i], Mark(i));
    EXPECT_TRUE(surfaceCalls.loads.empty());
    PrintObserved("pictures", "null file list or slot array", "LoadImageSet -1, slots untouched");
}

TEST_F(ImageSetTest, FreeingSkipsNullSlots)
{
    const char* files[] = {good[0].c_str(), good[1].c_str(), good[2].c_str(), nullptr};
    ASSERT_EQ(LoadImageSet(files, slots), 0);
    // The middle slot is emptied by hand. An empty live set afterwards proves that FreeImageSet
    // went on past the null to slot 2.
    SDL_FreeSurface(slots[1]);
    slots[1] = nullptr;
    FreeImageSet(files, slots);
    EXPECT_TRUE(surfaceCalls.live.empty());
    EXPECT_EQ(surfaceCalls.doubleFrees, 0);
}

// Only PNG is read: the pad picture saved as a BMP, under a PNG's name or its own, never reaches a
// decoder, nor does a 35-byte GIF 16384 pixels wide, which crashes SDL_image's GIF loader.
TEST_F(ImageSetTest, PictureInAnotherFormatNeverReachesTheLoader)
{
    // Loaded only to get a surface that SDL_SaveBMP can write out.
    const char* one[] = {good[0].c_str(), nullptr};
    ASSERT_EQ(LoadImageSet(one, slots), 0);
    const std::string bmp = dir + "/bmp-inside.png";
    ASSERT_EQ(SDL_SaveBMP(slots[0], bmp.c_str()), 0) << SDL_GetError();
    const std::string bmpNamed = dir + "/picture.bmp";
    ASSERT_EQ(SDL_SaveBMP(slots[0], bmpNamed.c_str()), 0) << SDL_GetError();
    // Freed before the loop, whose reset of surfaceCalls would otherwise forget a surface that is
    // still live.
    FreeImageSet(one, slots);
    const std::string gif = dir + "/gif-inside.png";
    ASSERT_TRUE(WriteFile(gif, WideGif()));

    for (const std::string& path : {bmp, bmpNamed, gif}) {
        SCOPED_TRACE(path);
        const char* files[] = {path.c_str(), nullptr};
        surfaceCalls = {};
        EXPECT_EQ(LoadImageSet(files, slots), -1);
        EXPECT_EQ(slots[0], nullptr);
        EXPECT_TRUE(surfaceCalls.loads.empty());
        EXPECT_TRUE(surfaceCalls.live.empty());
    }
}

// A PNG's stated side is bounded before SDL_image sees the file; the bound itself still loads.
TEST_F(ImageSetTest, PngSideAboveTheBoundNeverReachesTheLoader)
{
    struct SizeCase {
        int width;
        int height;
        bool loads;
    };
    // The other side is 1 in every case, so the pictures stay tiny and only the tested side can
    // cause a refusal: 4096 loads and 4097 does not, for width and height alike.
    for (const SizeCase& c :
         {SizeCase{4096, 1, true}, SizeCase{1, 4096, true}, SizeCase{4097, 1, false}, SizeCase{1, 4097, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = dir + "/sized.png";
        ASSERT_TRUE(WritePng(path, MakePicture(c.width, c.height, 1, 2, 3)));
        const char* files[] = {path.c_str(), nullptr};
        surfaceCalls = {};
        EXPECT_EQ(LoadImageSet(files, slots), c.loads ? 0 : -1);
        EXPECT_EQ(surfaceCalls.loads.size(), c.loads ? 1U : 0U);
        if (c.loads)
            FreeImageSet(files, slots);
        else
            EXPECT_EQ(slots[0], nullptr);
        EXPECT_TRUE(surfaceCalls.live.empty());
    }
}

TEST(ProgramImageSet, ListsThePicturesInSlotOrder)
{
    ASSERT_STREQ(imageFiles[IMAGE_PAD], "dorvane.png");
    ASSERT_STREQ(imageFiles[IMAGE_ARROWS], "arrowed.png");
    ASSERT_STREQ(imageFiles[IMAGE_BULLSEYE], "bullseye.png");
    // The list needs this null, since LoadImageSet takes its length from it.
    EXPECT_EQ(imageFiles[3], nullptr);
}

}  // namespace
