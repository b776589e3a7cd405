/*
 * Defines SDL and SDL_image functions under their own names, so that a call from the code under
 * test can be noted, and sometimes altered, before it goes on to the definition that NextSymbol or
 * NextSymbolIn finds. The notes collect in stickCalls, surfaceCalls and updateRectsCalls, which a
 * test reads afterwards; some fields of stickCalls work the other way and shape the answers.
 * Nothing here empties the logs, so they grow from call to call until other code clears them.
 */
#include "sdl_fake.h"

#include <unistd.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "next_symbol.h"

StickCalls stickCalls;
SurfaceCalls surfaceCalls;
std::vector<std::vector<SDL_Rect>> updateRectsCalls;

// Joysticks.

extern "C" SDL_Joystick* SDL_JoystickOpen(int index)
{
    // Looked up on the first call and kept, as in the other wrappers.
    static const auto next = NextSymbol<SDL_Joystick* (*)(int)>("SDL_JoystickOpen");
    // A refused index never reaches the real open: the caller gets null and the log reads, say,
    // "open 1 failed".
    SDL_Joystick* opened = stickCalls.refused.count(index) != 0 ? nullptr : next(index);
    stickCalls.log.push_back("open " + std::to_string(index) + (opened == nullptr ? " failed" : ""));
    if (opened != nullptr)
        stickCalls.open.insert(opened);
    return opened;
}

extern "C" void SDL_JoystickClose(SDL_Joystick* joystick)
{
    static const auto next = NextSymbol<void (*)(SDL_Joystick*)>("SDL_JoystickClose");
    // The index has to be asked for before next() closes the joystick.
    stickCalls.log.push_back("close " + std::to_string(SDL_JoystickIndex(joystick)));
    // Erasing by iterator takes out one entry even where equal ones are held; SDL returns the same
    // pointer when a joystick is opened twice.
    const auto found = stickCalls.open.find(joystick);
    if (found != stickCalls.open.end())
        stickCalls.open.erase(found);
    next(joystick);
}

extern "C" int SDL_JoystickNumAxes(SDL_Joystick* joystick)
{
    static const auto next = NextSymbol<int (*)(SDL_Joystick*)>("SDL_JoystickNumAxes");
    return stickCalls.deviceless.count(SDL_JoystickIndex(joystick)) != 0 ? -1 : next(joystick);
}

extern "C" int SDL_JoystickNumBalls(SDL_Joystick* joystick)
{
    static const auto next = NextSymbol<int (*)(SDL_Joystick*)>("SDL_JoystickNumBalls");
    const int index = SDL_JoystickIndex(joystick);
    // Extra balls come on top of the real count: with balls {0, 2}, stick 1 reports two more than
    // it has, and an index past the end adds none.
    const int extra = index >= 0 && index < static_cast<int>(stickCalls.balls.size()) ? stickCalls.balls[index] : 0;
    return next(joystick) + extra;
}

// Surfaces.

namespace {

using ImgLoadFunction = SDL_Surface* (*)(SDL_RWops*, int, char*);

ImgLoadFunction RealImgLoad()
{
    // Nothing else here references SDL_image, so the linker may have left it out.
    return NextSymbolIn<ImgLoadFunction>("IMG_LoadTyped_RW", "libSDL_image-1.2.so.0", RTLD_NOW);
}

// The file behind each stream source made from an open file.
std::map<SDL_RWops*, std::string> sourceFiles;

std::string OpenFileName(FILE* stream)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
    // readlink writes no terminating NUL, so the returned length bounds the string; a failure
    // gives -1 and the placeholder.
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "<unknown>";
}

SDL_Surface* Track(SDL_Surface* surface)
{
    if (surface != nullptr) {
        surfaceCalls.live.insert(surface);
        // A new surface may get the address of a freed one; left in the freed set, its first free
        // would count as a second.
        surfaceCalls.freed.erase(surface);
    }
    return surface;
}

}  // namespace

extern "C" SDL_Surface* IMG_LoadTyped_RW(SDL_RWops* source, int freeSource, char* type)
{
    static const auto next = RealImgLoad();
    // Looked up before the real load, which may free the source. The entry then goes, so a later
    // source at that address can't inherit the file name.
    const auto known = sourceFiles.find(source);
    surfaceCalls.loads.push_back(known != sourceFiles.end() ? known->second : "<not from a file>");
    if (known != sourceFiles.end())
        sourceFiles.erase(known);
    return Track(next(source, freeSource, type));
}

extern "C" SDL_RWops* SDL_RWFromFP(FILE* stream, int autoClose)
{
    static const auto next = NextSymbol<SDL_RWops* (*)(FILE*, int)>("SDL_RWFromFP");
    SDL_RWops* source = next(stream, autoClose);
    if (source != nullptr && stream != nullptr)
        sourceFiles[source] = OpenFileName(stream);
    return source;
}

extern "C" SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    static const auto next = NextSymbol<SDL_Surface* (*)(SDL_Surface*)>("SDL_DisplayFormat");
    return Track(next(surface));
}

// Surfaces made otherwise are not tracked, but may reuse a freed one's address.
extern "C" SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 rmask, Uint32 gmask,
                                             Uint32 bmask, Uint32 amask)
{
    static const auto next = NextSymbol<SDL_Surface* (*)(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32)>(
        "SDL_CreateRGBSurface");
    SDL_Surface* surface = next(flags, width, height, depth, rmask, gmask, bmask, amask);
    surfaceCalls.freed.erase(surface);
    return surface;
}

extern "C" SDL_Surface* SDL_ConvertSurface(SDL_Surface* source, SDL_PixelFormat* format, Uint32 flags)
{
    static const auto next = NextSymbol<SDL_Surface* (*)(SDL_Surface*, SDL_PixelFormat*, Uint32)>("SDL_ConvertSurface");
    SDL_Surface* surface = next(source, format, flags);
    // As in SDL_CreateRGBSurface, the address is in use again, so freeing it is no double free.
    surfaceCalls.freed.erase(surface);
    return surface;
}

extern "C" void SDL_FreeSurface(SDL_Surface* surface)
{
    static const auto next = NextSymbol<void (*)(SDL_Surface*)>("SDL_FreeSurface");
    // A tracked surface moves from live to freed and is really freed; an untracked one, null
    // included, goes straight on.
    if (surfaceCalls.live.erase(surface) != 0) {
        surfaceCalls.freed.insert(surface);
    } else if (surfaceCalls.freed.count(surface) != 0) {
        ++surfaceCalls.doubleFrees;
        ADD_FAILURE() << "surface " << surface << " freed twice";
        return;  // a second free would corrupt the heap and hide the report
    }
    next(surface);
}

// sdl12-compat keeps run-length acceleration out of the surface flags, so the
// flags asked for are only seen here.
extern "C" int SDL_SetColorKey(SDL_Surface* surface, Uint32 flags, Uint32 key)
{
    static const auto next = NextSymbol<int (*)(SDL_Surface*, Uint32, Uint32)>("SDL_SetColorKey");
    surfaceCalls.colorKeys.push_back({surface, flags, key});
    return next(surface, flags, key);
}

// Display updates.

extern "C" void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    static const auto next = NextSymbol<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    // Copies the rectangles, since the caller may reuse its array. A count of zero or less still
    // adds an entry, an empty one, so entries match calls.
    updateRectsCalls.emplace_back(rects, rects + (count > 0 ? count : 0));
    next(screen, count, rects);
}
