#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <SDL.h>

#include "image_set.h"
#include "pad_state.h"
#include "pad_view.h"
#include "expected_view.h"
#include "picture_read.h"
#include "png_writer.h"
#include "surface_fill.h"
#include "testkit_files.h"
#include "update_rects_interpose.h"

#ifndef PADWATCH_DATA_DIR
#error "PADWATCH_DATA_DIR must name the folder of the program's pictures"
#endif

namespace {

constexpr int windowWidth = 293;
constexpr int windowHeight = 196;

// Box corners in window pixels, and the arrow sheet's cell for each direction.
constexpr int arrowCorners[DIR_COUNT][2] = {{58, 11}, {77, 28}, {57, 45}, {37, 29}};
constexpr int sheetCells[DIR_COUNT][2] = {{0, 0}, {24, 0}, {24, 24}, {0, 24}};
constexpr int buttonCorners[PAD_BUTTONS][2] = {{211, 51}, {230, 35}, {191, 35}, {210, 18}, {74, -5}, {196, -5}};

constexpr Rgb magenta = KEY_COLOUR;

struct VideoEnvironment : testing::Environment {
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(windowWidth, windowHeight, 24, SDL_ANYFORMAT), nullptr) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new VideoEnvironment);

constexpr Rgb canvas = {1, 2, 3};

RgbaPicture ReadSurface(SDL_Surface* surface)
{
    RgbaPicture picture;
    EXPECT_TRUE(SurfacePicture(surface, picture)) << SDL_GetError();
    return picture;
}

Rgb PixelAt(SDL_Surface* surface, int x, int y)
{
    const RgbaPicture picture = ReadSurface(surface);
    if (x >= picture.width || y >= picture.height) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is outside the surface";
        return {};
    }
    return ColourAt(picture, x, y);
}

ViewFlags FlagsOf(const PadState& state)
{
    ViewFlags flags;
    for (int dir = 0; dir < DIR_COUNT; ++dir)
        flags.direction[dir] = state.direction[dir] != 0;
    for (int button = 0; button < PAD_BUTTONS; ++button)
        flags.button[button] = state.button[button] != 0;
    return flags;
}

// Pure magenta pad pixels inside boxes: up, button 2, button 4 (in its visible part).
constexpr int padHoles[][2] = {{62, 15}, {200, 40}, {90, 2}};

// Every pad pixel tells its own coordinate.
RgbaPicture FixturePad()
{
    RgbaPicture pad = MakePicture(windowWidth, windowHeight, 0, 0, 0);
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            SetColour(pad, x, y, {static_cast<Uint8>(x & 0xFF), static_cast<Uint8>(y), static_cast<Uint8>(40 + 80 * (x >> 8))});
    for (const auto& hole : padHoles)
        SetColour(pad, hole[0], hole[1], magenta);
    return pad;
}

bool OnBorder(int lx, int ly)
{
    return lx == 0 || ly == 0 || lx == 23 || ly == 23;
}

// The colour of direction `dir`'s arrow at (lx, ly) of its cell; magenta on the cell's border.
Rgb ArrowAt(int dir, int lx, int ly)
{
    if (OnBorder(lx, ly))
        return magenta;
    return {static_cast<Uint8>(10 + 60 * dir), static_cast<Uint8>(4 + 8 * lx), static_cast<Uint8>(4 + 8 * ly)};
}

RgbaPicture FixtureArrows()
{
    RgbaPicture sheet = MakePicture(48, 48, 0, 0, 0);
    for (int dir = 0; dir < DIR_COUNT; ++dir)
        for (int ly = 0; ly < 24; ++ly)
            for (int lx = 0; lx < 24; ++lx)
                SetColour(sheet, sheetCells[dir][0] + lx, sheetCells[dir][1] + ly, ArrowAt(dir, lx, ly));
    return sheet;
}

// Magenta 4 x 4 corners around a face that tells its coordinate.
Rgb BullseyeAt(int lx, int ly)
{
    if ((lx < 4 || lx > 19) && (ly < 4 || ly > 19))
        return magenta;
    return {250, static_cast<Uint8>(4 + 8 * lx), static_cast<Uint8>(4 + 8 * ly)};
}

RgbaPicture FixtureBullseye()
{
    RgbaPicture mark = MakePicture(24, 24, 0, 0, 0);
    for (int ly = 0; ly < 24; ++ly)
        for (int lx = 0; lx < 24; ++lx)
            SetColour(mark, lx, ly, BullseyeAt(lx, ly));
    return mark;
}

SDL_Rect Rect(int x, int y, int w, int h)
{
    SDL_Rect rect;
    rect.x = static_cast<Sint16>(x);
    rect.y = static_cast<Sint16>(y);
    rect.w = static_cast<Uint16>(w);
    rect.h = static_cast<Uint16>(h);
    return rect;
}

// The ten rectangles every frame pushes: directions, then buttons, clipped to the window.
const SDL_Rect pushedRects[PAD_VIEW_BOXES] = {
    Rect(58, 11, 24, 24),  Rect(77, 28, 24, 24),  Rect(57, 45, 24, 24), Rect(37, 29, 24, 24),
    Rect(211, 51, 24, 24), Rect(230, 35, 24, 24), Rect(191, 35, 24, 24), Rect(210, 18, 24, 24),
    Rect(74, 0, 24, 19),   Rect(196, 0, 24, 19),
};

std::string Describe(const std::vector<SDL_Rect>& rects)
{
    std::string text;
    for (const SDL_Rect& r : rects)
        text += "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
                std::to_string(r.h) + ") ";
    return text;
}

struct PadViewTest : testing::Test {
    ScratchDir scratch;
    std::string dir;
    std::string names[IMAGE_COUNT];
    const char* files[IMAGE_COUNT + 1] = {};
    ViewPictures pictures;
    SDL_Surface* screen = nullptr;
    RgbaPicture expected;

    void SetUp() override
    {
        screen = SDL_GetVideoSurface();
        ASSERT_NE(screen, nullptr);
        padState = {};
        FillSurface(screen, canvas);
        expected = ReadSurface(screen);
    }
    void TearDown() override
    {
        if (files[0] != nullptr)
            FreeImageSet(files, images);
        for (SDL_Surface*& slot : images)
            slot = nullptr;
    }

    void LoadFixtures()
    {
        dir = scratch.path;
        ASSERT_FALSE(dir.empty());
        pictures = {FixturePad(), FixtureArrows(), FixtureBullseye()};
        const RgbaPicture* sources[IMAGE_COUNT] = {&pictures.pad, &pictures.arrows, &pictures.bullseye};
        for (int i = 0; i < IMAGE_COUNT; ++i) {
            names[i] = dir + "/" + imageFiles[i];
            ASSERT_TRUE(WritePng(names[i], *sources[i]));
            files[i] = names[i].c_str();
        }
        ASSERT_EQ(LoadImageSet(files, images), 0);
    }

    // One frame, checked against the model and for its ten pushed rectangles.
    void RefreshAndCheck(const char* what)
    {
        SCOPED_TRACE(what);
        updateRectsCalls.clear();
        RefreshPadView(screen);
        DrawFrame(expected, pictures, FlagsOf(padState));
        const RgbaPicture shown = ReadSurface(screen);
        EXPECT_EQ(DescribeDiff(expected, shown, ComparePictures(expected, shown)), "");
        ASSERT_EQ(updateRectsCalls.size(), 1u);
        EXPECT_EQ(Describe(updateRectsCalls[0]),
                  Describe(std::vector<SDL_Rect>(pushedRects, pushedRects + PAD_VIEW_BOXES)));
    }
};

TEST_F(PadViewTest, AllFlagsOffRestoreTheBareBoxesOnly)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    RefreshAndCheck("first frame");
    // Spot checks that do not lean on the model: inside, just outside, a hole.
    EXPECT_EQ(PixelAt(screen, 58, 11), ColourAt(pictures.pad, 58, 11));
    EXPECT_EQ(PixelAt(screen, 81, 34), ColourAt(pictures.pad, 81, 34));
    EXPECT_EQ(PixelAt(screen, 57, 11), canvas);
    EXPECT_EQ(PixelAt(screen, 82, 20), canvas);
    EXPECT_EQ(PixelAt(screen, 90, 18), ColourAt(pictures.pad, 90, 18));
    EXPECT_EQ(PixelAt(screen, 90, 19), canvas);
    EXPECT_EQ(PixelAt(screen, 62, 15), canvas);
    RefreshAndCheck("second frame, nothing changed");
}

TEST_F(PadViewTest, EachFlagDrawsItsMarkInItsBox)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    for (int dir = 0; dir < DIR_COUNT; ++dir) {
        SCOPED_TRACE("direction " + std::to_string(dir));
        FillSurface(screen, canvas);
        expected = ReadSurface(screen);
        padState = {};
        padState.direction[dir] = 1;
        RefreshAndCheck("arrow");
        const int x = arrowCorners[dir][0], y = arrowCorners[dir][1];
        EXPECT_EQ(PixelAt(screen, x + 1, y + 1), ArrowAt(dir, 1, 1));
        EXPECT_EQ(PixelAt(screen, x + 22, y + 12), ArrowAt(dir, 22, 12));
        EXPECT_EQ(PixelAt(screen, x, y), ColourAt(pictures.pad, x, y)) << "the magenta border lets the pad show";
    }
    for (int button = 0; button < PAD_BUTTONS; ++button) {
        SCOPED_TRACE("button " + std::to_string(button));
        FillSurface(screen, canvas);
        expected = ReadSurface(screen);
        padState = {};
        padState.button[button] = 1;
        RefreshAndCheck("bullseye");
        const int x = buttonCorners[button][0], y = buttonCorners[button][1];
        // Buttons 4 and 5 reach above the window: their top 5 rows are cut off.
        const int firstRow = y < 0 ? -y : 0;
        EXPECT_EQ(PixelAt(screen, x + 10, y + firstRow), BullseyeAt(10, firstRow));
        EXPECT_EQ(PixelAt(screen, x + 23, y + 12), BullseyeAt(23, 12));
        EXPECT_EQ(PixelAt(screen, x + 23, y + 23), ColourAt(pictures.pad, x + 23, y + 23));
    }
}

TEST_F(PadViewTest, ReleasedMarksAreRestoredButPadHolesKeepTheirStaleColour)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    expected = ReadSurface(screen);
    EXPECT_EQ(PixelAt(screen, 62, 15), canvas) << "the pad picture itself is keyed";
    EXPECT_EQ(PixelAt(screen, 61, 15), ColourAt(pictures.pad, 61, 15));

    padState = {{1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
    RefreshAndCheck("everything held");
    padState = {};
    RefreshAndCheck("everything released");

    // Each box shows the pad again, apart from its holes, which keep the mark drawn there.
    const int up = DIR_UP;
    EXPECT_EQ(PixelAt(screen, 62, 15), ArrowAt(up, 62 - 58, 15 - 11));
    EXPECT_EQ(PixelAt(screen, 200, 40), BullseyeAt(200 - 191, 40 - 35));
    EXPECT_EQ(PixelAt(screen, 90, 2), BullseyeAt(90 - 74, 2 + 5));
    EXPECT_EQ(PixelAt(screen, 63, 15), ColourAt(pictures.pad, 63, 15));
    EXPECT_EQ(PixelAt(screen, 201, 40), ColourAt(pictures.pad, 201, 40));
    EXPECT_EQ(PixelAt(screen, 91, 2), ColourAt(pictures.pad, 91, 2));
}

TEST_F(PadViewTest, WhereBoxesMeetTheLaterMarkLiesOnTop)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    padState = {{1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
    RefreshAndCheck("everything held");

    struct Overlap {
        const char* what;
        int x, y;
        Rgb shown;
    };
    const Overlap overlaps[] = {
        {"button 4 over up", 78, 14, BullseyeAt(78 - 74, 14 + 5)},
        {"right over up", 80, 30, ArrowAt(DIR_RIGHT, 80 - 77, 30 - 28)},
        {"up through right's border", 77, 30, ArrowAt(DIR_UP, 77 - 58, 30 - 11)},
        {"left over up", 59, 31, ArrowAt(DIR_LEFT, 59 - 37, 31 - 29)},
        {"down over right", 79, 47, ArrowAt(DIR_DOWN, 79 - 57, 47 - 45)},
        {"left over down", 58, 48, ArrowAt(DIR_LEFT, 58 - 37, 48 - 29)},
        {"button 3 over button 2", 214, 39, BullseyeAt(214 - 210, 39 - 18)},
        {"the pad through both corners", 212, 38, ColourAt(pictures.pad, 212, 38)},
        {"button 0 through button 1's corner", 232, 55, BullseyeAt(232 - 211, 55 - 51)},
        {"button 5 over button 3", 215, 18, BullseyeAt(215 - 196, 18 + 5)},
    };
    for (const Overlap& o : overlaps)
        EXPECT_EQ(PixelAt(screen, o.x, o.y), o.shown) << o.what;

    // The same frame with button 4 alone shows the pad where the arrow was.
    padState = {};
    padState.button[4] = 1;
    RefreshAndCheck("button 4 alone");
    EXPECT_EQ(PixelAt(screen, 75, 30), ColourAt(pictures.pad, 75, 30));
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST_F(PadViewTest, ThePicturesOfTheProgramShowAndClearAHeldButton)
{
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        names[i] = std::string(PADWATCH_DATA_DIR) + "/" + imageFiles[i];
        if (!Exists(names[i]))
            GTEST_SKIP() << names[i] << " is not there yet";
        files[i] = names[i].c_str();
    }
    ASSERT_EQ(LoadImageSet(files, images), 0);
    pictures = {ReadSurface(images[IMAGE_PAD]), ReadSurface(images[IMAGE_ARROWS]),
                ReadSurface(images[IMAGE_BULLSEYE])};
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    expected = ReadSurface(screen);

    RefreshAndCheck("nothing held");
    const RgbaPicture bare = ReadSurface(screen);

    padState.button[2] = 1;
    RefreshAndCheck("button 2 held");
    const RgbaPicture held = ReadSurface(screen);
    int changed = 0;
    for (int y = 35; y < 59; ++y)
        for (int x = 191; x < 215; ++x)
            changed += ColourAt(held, x, y) != ColourAt(bare, x, y);
    EXPECT_GT(changed, 0) << "the bullseye leaves button 2's box as it was";

    padState.button[2] = 0;
    RefreshAndCheck("button 2 released");
}

}  // namespace
