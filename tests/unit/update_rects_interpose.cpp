#include "update_rects_interpose.h"

#include <dlfcn.h>

std::vector<std::vector<SDL_Rect>> updateRectsCalls;

extern "C" void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    static const auto next = reinterpret_cast<void (*)(SDL_Surface*, int, SDL_Rect*)>(
        dlsym(RTLD_NEXT, "SDL_UpdateRects"));
    updateRectsCalls.emplace_back(rects, rects + (count > 0 ? count : 0));
    next(screen, count, rects);
}
