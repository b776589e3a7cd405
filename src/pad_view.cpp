#include "pad_view.h"

#include "image_set.h"
#include "pad_state.h"

namespace {

constexpr int arrowSpotX[DIR_COUNT] = {70, 89, 69, 49};
constexpr int arrowSpotY[DIR_COUNT] = {23, 40, 57, 41};

// Cells of the arrow sheet: up top left, right top right, down bottom right, left bottom left.
constexpr SDL_Rect arrowCells[DIR_COUNT] = {
    {0, 0, MARKER_SIZE, MARKER_SIZE},
    {MARKER_SIZE, 0, MARKER_SIZE, MARKER_SIZE},
    {MARKER_SIZE, MARKER_SIZE, MARKER_SIZE, MARKER_SIZE},
    {0, MARKER_SIZE, MARKER_SIZE, MARKER_SIZE},
};

constexpr int buttonSpotX[PAD_BUTTONS] = {223, 242, 203, 222, 86, 208};
constexpr int buttonSpotY[PAD_BUTTONS] = {63, 47, 47, 30, 7, 7};

static_assert(PAD_VIEW_BOXES == DIR_COUNT + PAD_BUTTONS, "one box per direction and button");

SDL_Rect MarkerBox(int spotX, int spotY)
{
    SDL_Rect box;
    box.x = static_cast<Sint16>(spotX - MARKER_HALF);
    box.y = static_cast<Sint16>(spotY - MARKER_HALF);
    box.w = MARKER_SIZE;
    box.h = MARKER_SIZE;
    return box;
}

// Copies the box's square of the pad picture back over the window; SDL clips
// the record to what was really drawn, which is what must be pushed.
SDL_Rect RestoreBox(SDL_Surface* screen, int spotX, int spotY)
{
    SDL_Rect box = MarkerBox(spotX, spotY);
    SDL_BlitSurface(images[IMAGE_PAD], &box, screen, &box);
    return box;
}

}  // namespace

void RefreshPadView(SDL_Surface* screen)
{
    SDL_Rect updateRects[PAD_VIEW_BOXES];

    // Every restore runs before any mark, so no mark is wiped by a neighbour's box.
    for (int dir = 0; dir < DIR_COUNT; ++dir)
        updateRects[dir] = RestoreBox(screen, arrowSpotX[dir], arrowSpotY[dir]);
    for (int button = 0; button < PAD_BUTTONS; ++button)
        updateRects[DIR_COUNT + button] = RestoreBox(screen, buttonSpotX[button], buttonSpotY[button]);

    for (int dir = 0; dir < DIR_COUNT; ++dir) {
        if (padState.direction[dir] == 0)
            continue;
        SDL_Rect cell = arrowCells[dir];
        SDL_Rect box = MarkerBox(arrowSpotX[dir], arrowSpotY[dir]);
        SDL_BlitSurface(images[IMAGE_ARROWS], &cell, screen, &box);
    }
    for (int button = 0; button < PAD_BUTTONS; ++button) {
        if (padState.button[button] == 0)
            continue;
        SDL_Rect box = MarkerBox(buttonSpotX[button], buttonSpotY[button]);
        SDL_BlitSurface(images[IMAGE_BULLSEYE], nullptr, screen, &box);
    }

    SDL_UpdateRects(screen, PAD_VIEW_BOXES, updateRects);
}
