// A test fixture loaded after vpad_preload: SDL_UpdateRects and SDL_Flip take at least
// SLOW_CALL_NS longer, so the durations the trace gives them can be checked against a known floor.
#include <time.h>

#include <SDL.h>

#include "next_symbol.h"
#include "slow_calls.h"

namespace {

void Stall()
{
    timespec pause{0, SLOW_CALL_NS};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    static auto next = NextSymbol<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    Stall();
    next(screen, count, rects);
}

__attribute__((visibility("default"))) int SDL_Flip(SDL_Surface* screen)
{
    static auto next = NextSymbol<int (*)(SDL_Surface*)>("SDL_Flip");
    Stall();
    return next(screen);
}

}  // extern "C"
