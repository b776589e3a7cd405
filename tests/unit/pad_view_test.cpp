/*
 * Checks RefreshPadView pixel by pixel against a second drawing of the same frame. Each refresh
 * draws on the real SDL screen while DrawFrame applies the same flags to the picture `expected`;
 * the two are then compared, along with the rectangles pushed to the display. Both carry their
 * content from frame to frame, so a test that paints the screen directly must read it back into
 * `expected` before the next refresh. The fixture pictures encode coordinates in their colours,
 * which exposes a shifted or swapped cell, and some tests work out the right pixel without the
 * model. padState and images are globals, reset around every test.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "image_set.h"
#include "pad_state.h"
#include "pad_view.h"
#include "expected_view.h"
#include "marker_spots.h"
#include "picture_read.h"
#include "png_writer.h"
#include "surface_fill.h"
#include "testkit_files.h"
#include "sdl_fake.h"

#ifndef PADWATCH_DATA_DIR
#error "PADWATCH_DATA_DIR must name the folder of the program's pictures"
#endif

namespace {

// Where the boxes lie comes from the pictures' own table (marker_spots.h), which the model shares.
constexpr int windowWidth = PAD_WIDTH;
constexpr int windowHeight = PAD_HEIGHT;
// The tests loop over PAD_VIEW_BOXES but take corners from MarkerBoxCorner, so a layout that
// differs between the two must stop the build.
static_assert(MARKER_BOXES == PAD_VIEW_BOXES && MARKER_CELL == MARKER_SIZE, "one layout for program and pictures");

constexpr int ButtonBox(int button)
{
    // Boxes are numbered directions first, then buttons: with four directions, button 2 has box 6.
    return DIR_COUNT + button;
}

bool InWindow(int x, int y)
{
    // Boxes may reach past the window, so box coordinates are tested here before a pixel is read.
    return x >= 0 && y >= 0 && x < windowWidth && y < windowHeight;
}

// The boxes that hold window pixel (x, y), as a bit set.
unsigned BoxesAt(int x, int y)
{
    // Bit n stands for box n: a pixel shared by boxes 0 and 6 gives 1 + 64 = 65, and 0 means it
    // lies in no box.
    unsigned boxes = 0;
    for (int box = 0; box < PAD_VIEW_BOXES; ++box) {
        const MarkerCorner c = MarkerBoxCorner(box);
        if (x >= c.x && y >= c.y && x < c.x + MARKER_SIZE && y < c.y + MARKER_SIZE)
            boxes |= 1U << box;
    }
    return boxes;
}

constexpr Rgb magenta = KEY_COLOUR;

struct VideoEnvironment : testing::Environment {
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The mode is set once for the whole run; each test only repaints this one screen.
        ASSERT_NE(SDL_SetVideoMode(windowWidth, windowHeight, 24, SDL_ANYFORMAT), nullptr) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new VideoEnvironment);

// No fixture picture contains this colour: the pad's blue starts at 40, the arrows' red at 10, and
// the bullseye's red is 250. Seeing it means nothing was drawn there.
constexpr Rgb canvas = {1, 2, 3};

RgbaPicture ReadSurface(SDL_Surface* surface)
{
    RgbaPicture picture;
    EXPECT_TRUE(SurfacePicture(surface, picture)) << SDL_GetError();
    return picture;
}

Rgb PixelAt(SDL_Surface* surface, int x, int y)
{
    // Copies the whole surface for one pixel, so the tests that scan many pixels call ReadSurface
    // once and use ColourAt on the result.
    const RgbaPicture picture = ReadSurface(surface);
    if (x >= picture.width || y >= picture.height) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is outside the surface";
        return {};
    }
    return ColourAt(picture, x, y);
}

ViewFlags FlagsOf(const PadState& state)
{
    // Any non-zero state counts as held, which gives the model plain true or false values.
    ViewFlags flags;
    for (int dir = 0; dir < DIR_COUNT; ++dir)
        flags.direction[dir] = state.direction[dir] != 0;
    for (int button = 0; button < PAD_BUTTONS; ++button)
        flags.button[button] = state.button[button] != 0;
    return flags;
}

// Pure magenta pad pixels inside boxes, at these points of up's, button 2's and button 4's box
// (in the part of it inside the window).
struct Hole {
    // lx and ly count from the box's corner; X() and Y() turn them into window coordinates.
    int box, lx, ly;
    [[nodiscard]] int X() const { return MarkerBoxCorner(box).x + lx; }
    [[nodiscard]] int Y() const { return MarkerBoxCorner(box).y + ly; }
};
// All three points are opaque in their own box's mark: (4, 4) is off the arrow's border, and (9,
// 5) and (16, 7) miss the bullseye's corners. Holding the mark therefore does colour the hole.
const Hole padHoles[] = {{DIR_UP, 4, 4}, {ButtonBox(2), 9, 5}, {ButtonBox(4), 16, 7}};

// Every pad pixel tells its own coordinate.
RgbaPicture FixturePad()
{
    // Red alone repeats after 256 columns, so blue carries the rest of x: column 4 has red 4 and
    // blue 40, column 260 has red 4 and blue 120.
    RgbaPicture pad = MakePicture(windowWidth, windowHeight, 0, 0, 0);
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            SetColour(pad, x, y,
                      {static_cast<Uint8>(x & 0xFF), static_cast<Uint8>(y), static_cast<Uint8>(40 + 80 * (x >> 8))});
    for (const Hole& hole : padHoles)
        SetColour(pad, hole.X(), hole.Y(), magenta);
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
    // Red names the direction (10, 70, 130, 190), green and blue the position. Inside the border
    // they stop at 4 + 8 * 22 = 180, so an opaque pixel can never equal magenta.
    return {static_cast<Uint8>(10 + 60 * dir), static_cast<Uint8>(4 + 8 * lx), static_cast<Uint8>(4 + 8 * ly)};
}

RgbaPicture FixtureArrows()
{
    RgbaPicture sheet = MakePicture(48, 48, 0, 0, 0);
    for (int dir = 0; dir < DIR_COUNT; ++dir)
        for (int ly = 0; ly < 24; ++ly)
            for (int lx = 0; lx < 24; ++lx)
                SetColour(sheet, ARROW_CELL_X[dir] + lx, ARROW_CELL_Y[dir] + ly, ArrowAt(dir, lx, ly));
    return sheet;
}

// Magenta 4 x 4 corners around a face that tells its coordinate.
Rgb BullseyeAt(int lx, int ly)
{
    // Both coordinates must be near an edge to be transparent: (10, 0) and (23, 12) belong to the
    // face, (23, 23) does not.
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

// What the mark of box `box` shows at (lx, ly) of its square; magenta where it is transparent.
Rgb MarkAt(int box, int lx, int ly)
{
    return box < DIR_COUNT ? ArrowAt(box, lx, ly) : BullseyeAt(lx, ly);
}

// With every mark drawn, the colour on top at window pixel (x, y): the last box's mark that is
// not transparent there. False where none is.
bool TopMarkAt(int x, int y, Rgb& colour)
{
    // Later boxes are drawn over earlier ones, so the search runs from the last box down and stops
    // at the first opaque mark. `colour` is left untouched when there is none.
    for (int box = PAD_VIEW_BOXES - 1; box >= 0; --box) {
        if ((BoxesAt(x, y) >> box & 1U) == 0)
            continue;
        const MarkerCorner c = MarkerBoxCorner(box);
        const Rgb mark = MarkAt(box, x - c.x, y - c.y);
        if (mark != magenta) {
            colour = mark;
            return true;
        }
    }
    return false;
}

// The ten rectangles every frame pushes: directions, then buttons, clipped to the window.
std::vector<SDL_Rect> PushedRects()
{
    // A 24-pixel box whose corner has y = -5 is pushed with y 0 and height 19, because its bottom
    // edge stays at 19.
    std::vector<SDL_Rect> rects;
    for (int box = 0; box < PAD_VIEW_BOXES; ++box) {
        const MarkerCorner c = MarkerBoxCorner(box);
        const int left = std::max(c.x, 0);
        const int top = std::max(c.y, 0);
        const int right = std::min(c.x + MARKER_SIZE, windowWidth);
        const int bottom = std::min(c.y + MARKER_SIZE, windowHeight);
        SDL_Rect rect;
        rect.x = static_cast<Sint16>(left);
        rect.y = static_cast<Sint16>(top);
        // A box wholly outside the window would give a negative size, which would turn into a huge
        // one as Uint16; it becomes 0 instead.
        rect.w = static_cast<Uint16>(std::max(right - left, 0));
        rect.h = static_cast<Uint16>(std::max(bottom - top, 0));
        rects.push_back(rect);
    }
    return rects;
}

std::string Describe(const std::vector<SDL_Rect>& rects)
{
    // SDL_Rect has no equality operator, so lists are compared as text, which also makes a failure
    // readable.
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
    // Points into `names`, so those strings must not change while a list is in use. The extra
    // entry stays null and ends the list.
    const char* files[IMAGE_COUNT + 1] = {};
    ViewPictures pictures;
    SDL_Surface* screen = nullptr;
    RgbaPicture expected;

    void SetUp() override
    {
        // The screen and padState survive from the previous test, hence the repaint and the reset
        // before `expected` is read.
        screen = SDL_GetVideoSurface();
        ASSERT_NE(screen, nullptr);
        padState = {};
        FillSurface(screen, canvas);
        expected = ReadSurface(screen);
    }
    void TearDown() override
    {
        // A name in files[0] means a load may have been tried. If it failed or never ran, the
        // slots are null and freeing skips them.
        if (files[0] != nullptr)
            FreeImageSet(files, images);
        // FreeImageSet leaves its stale pointers in the slots, and the next test must not find
        // them.
        for (SDL_Surface*& slot : images)
            slot = nullptr;
    }

    void LoadFixtures()
    {
        dir = scratch.path;
        ASSERT_FALSE(dir.empty());
        pictures = {FixturePad(), FixtureArrows(), FixtureBullseye()};
        // This order has to match imageFiles, because entry i is written under the name of slot i.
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
        // Cleared first so that the record holds this frame's push alone.
        updateRectsCalls.clear();
        RefreshPadView(screen);
        // The model draws over its previous result, as the program draws over the old screen, so
        // colours left behind by earlier frames are compared too.
        DrawFrame(expected, pictures, FlagsOf(padState));
        const RgbaPicture shown = ReadSurface(screen);
        EXPECT_EQ(DescribeDiff(expected, shown, ComparePictures(expected, shown)), "");
        // Fatal on a mismatch, because the next line reads the first entry.
        ASSERT_EQ(updateRectsCalls.size(), 1U);
        EXPECT_EQ(Describe(updateRectsCalls[0]), Describe(PushedRects()));
    }
};

TEST_F(PadViewTest, AllFlagsOffRestoreTheBareBoxesOnly)
{
    // A fatal failure inside a helper only leaves the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    RefreshAndCheck("first frame");
    // Spot checks that do not lean on the model: each box's corners inside the window show the
    // pad, the pixels just beside and below it that lie in no box keep the canvas, holes too.
    const RgbaPicture shown = ReadSurface(screen);
    // Counts the pixels really compared, so the test cannot pass by having found none.
    int outside = 0;
    for (int box = 0; box < PAD_VIEW_BOXES; ++box) {
        SCOPED_TRACE("box " + std::to_string(box));
        const MarkerCorner c = MarkerBoxCorner(box);
        // Top left, bottom right and top right. The last one's row is raised to 0 for a box that
        // begins above the window, so its right edge is still tested.
        for (const auto& [x, y] : {std::pair{c.x, c.y},
                                   {c.x + MARKER_SIZE - 1, c.y + MARKER_SIZE - 1},
                                   {c.x + MARKER_SIZE - 1, std::max(c.y, 0)}}) {
            if (InWindow(x, y)) {
                EXPECT_EQ(ColourAt(shown, x, y), ColourAt(pictures.pad, x, y)) << x << ", " << y;
            }
        }
        for (const auto& [x, y] :
             {std::pair{c.x - 1, c.y}, {c.x + MARKER_SIZE, c.y + MARKER_SIZE / 2}, {c.x, c.y + MARKER_SIZE}}) {
            // A neighbouring box may cover this pixel and rightly paint it, so only pixels in no
            // box are expected to keep the canvas.
            if (InWindow(x, y) && BoxesAt(x, y) == 0) {
                ++outside;
                EXPECT_EQ(ColourAt(shown, x, y), canvas) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(outside, 0) << "no pixel beside a box lies outside every box";
    for (const Hole& hole : padHoles)
        EXPECT_EQ(ColourAt(shown, hole.X(), hole.Y()), canvas);
    // Even an unchanged frame must push all ten rectangles again.
    RefreshAndCheck("second frame, nothing changed");
}

TEST_F(PadViewTest, EachFlagDrawsItsMarkInItsBox)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    for (int dir = 0; dir < DIR_COUNT; ++dir) {
        SCOPED_TRACE("direction " + std::to_string(dir));
        // Wipes the previous direction's mark and brings the model back in step, so each round
        // starts from a bare canvas.
        FillSurface(screen, canvas);
        expected = ReadSurface(screen);
        padState = {};
        padState.direction[dir] = 1;
        RefreshAndCheck("arrow");
        const int x = MarkerBoxCorner(dir).x;
        const int y = MarkerBoxCorner(dir).y;
        // (1, 1) is the first opaque point inside the arrow's border and (22, 12) lies in the last
        // opaque column, so a cell copied one pixel off fails here.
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
        const int x = MarkerBoxCorner(ButtonBox(button)).x;
        const int y = MarkerBoxCorner(ButtonBox(button)).y;
        // A box reaching above the window (buttons 4 and 5) shows its rows inside it only.
        const int firstRow = y < 0 ? -y : 0;
        // With y = -5, firstRow is 5: screen row 0 must show row 5 of the bullseye, not its top
        // row.
        EXPECT_EQ(PixelAt(screen, x + 10, y + firstRow), BullseyeAt(10, firstRow));
        EXPECT_EQ(PixelAt(screen, x + 23, y + 12), BullseyeAt(23, 12));
        EXPECT_EQ(PixelAt(screen, x + 23, y + 23), ColourAt(pictures.pad, x + 23, y + 23));
    }
}

TEST_F(PadViewTest, ReleasedMarksAreRestoredButPadHolesKeepTheirStaleColour)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    // The whole pad is painted first, since a refresh touches the boxes only. The holes are keyed
    // out and still show the canvas.
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    expected = ReadSurface(screen);
    const Hole& first = padHoles[0];
    EXPECT_EQ(PixelAt(screen, first.X(), first.Y()), canvas) << "the pad picture itself is keyed";
    EXPECT_EQ(PixelAt(screen, first.X() - 1, first.Y()), ColourAt(pictures.pad, first.X() - 1, first.Y()));

    // Four directions, then six buttons, all held.
    padState = {{1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
    RefreshAndCheck("everything held");
    padState = {};
    RefreshAndCheck("everything released");

    // Each box shows the pad again, apart from its holes, which keep the mark drawn there last.
    for (const Hole& hole : padHoles) {
        SCOPED_TRACE("hole in box " + std::to_string(hole.box));
        Rgb top;
        // A hole can lie in several boxes, so the colour to expect is that of the topmost opaque
        // mark from the frame with everything held.
        ASSERT_TRUE(TopMarkAt(hole.X(), hole.Y(), top)) << "the hole lies where every mark is transparent";
        EXPECT_EQ(PixelAt(screen, hole.X(), hole.Y()), top);
        EXPECT_EQ(PixelAt(screen, hole.X() + 1, hole.Y()), ColourAt(pictures.pad, hole.X() + 1, hole.Y()));
    }
}

TEST_F(PadViewTest, WhereBoxesMeetTheLaterMarkLiesOnTop)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    padState = {{1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
    RefreshAndCheck("everything held");

    // Independent of the model: wherever boxes meet, each pixel shows the mark of the last box
    // that is not transparent there, or the pad where none is.
    const RgbaPicture shown = ReadSurface(screen);
    int met = 0;
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const unsigned boxes = BoxesAt(x, y);
            // Clearing the lowest set bit leaves something only when two or more are set: 65 & 64
            // is 64, but 64 & 63 is 0.
            if ((boxes & (boxes - 1)) == 0)
                continue;  // in one box or none
            ++met;
            Rgb top;
            const Rgb want = TopMarkAt(x, y, top) ? top : ColourAt(pictures.pad, x, y);
            // Magenta here means a pad hole that no mark covers. It keeps whatever was on the
            // screen before, so there is no fixed colour to expect.
            if (want != magenta) {
                EXPECT_EQ(ColourAt(shown, x, y), want) << x << ", " << y << " where boxes " << boxes << " meet";
            }
        }
    }
    if (met == 0)
        GTEST_SKIP() << "no two boxes meet in this layout";

    // The same frame with button 4 alone shows the pad where the other marks were.
    padState = {};
    padState.button[4] = 1;
    RefreshAndCheck("button 4 alone");
    const RgbaPicture alone = ReadSurface(screen);
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            const unsigned boxes = BoxesAt(x, y);
            // Picks pixels that lie in some box but not in button 4's, leaving out the pad's
            // holes, which keep their old colour.
            if (boxes != 0 && (boxes >> ButtonBox(4) & 1U) == 0 && ColourAt(pictures.pad, x, y) != magenta) {
                EXPECT_EQ(ColourAt(alone, x, y), ColourAt(pictures.pad, x, y)) << x << ", " << y;
            }
        }
    }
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
        // Skips rather than fails when a picture is absent; TearDown then finds only null slots to
        // free.
        if (!Exists(names[i]))
            GTEST_SKIP() << names[i] << " is not there yet";
        files[i] = names[i].c_str();
    }
    ASSERT_EQ(LoadImageSet(files, images), 0);
    // The model's pictures are read back from the loaded surfaces, so it works with the colours as
    // converted for the display.
    pictures = {ReadSurface(images[IMAGE_PAD]), ReadSurface(images[IMAGE_ARROWS]), ReadSurface(images[IMAGE_BULLSEYE])};
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    expected = ReadSurface(screen);

    RefreshAndCheck("nothing held");
    const RgbaPicture bare = ReadSurface(screen);

    padState.button[2] = 1;
    RefreshAndCheck("button 2 held");
    const RgbaPicture held = ReadSurface(screen);
    // The comparison with the model would also pass if the bullseye drew nothing at all, so the
    // pixels that differ from the bare frame are counted as well.
    int changed = 0;
    const MarkerCorner box = MarkerBoxCorner(ButtonBox(2));
    // InWindow comes first in the condition, so the colours are never read for a part of the box
    // outside the window.
    for (int y = box.y; y < box.y + MARKER_SIZE; ++y)
        for (int x = box.x; x < box.x + MARKER_SIZE; ++x)
            changed += InWindow(x, y) && ColourAt(held, x, y) != ColourAt(bare, x, y);
    EXPECT_GT(changed, 0) << "the bullseye leaves button 2's box as it was";

    padState.button[2] = 0;
    RefreshAndCheck("button 2 released");
}

}  // namespace
