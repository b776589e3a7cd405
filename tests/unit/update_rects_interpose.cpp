/*
 * Records the rectangles of an SDL_UpdateRects call, then forwards it; a zero or negative count is
 * kept as an empty list.
 */
#include "update_rects_interpose.h"

#include "next_symbol.h"

std::vector<std::vector<SDL_Rect>> updateRectsCalls;

extern "C" void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    static const auto next = NextSymbol<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    updateRectsCalls.emplace_back(rects, rects + (count > 0 ? count : 0));
    next(screen, count, rects);
}
