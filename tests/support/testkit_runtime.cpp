/*
 * Tells classic SDL 1.2 from sdl12-compat by the patch number of the library loaded at run time,
 * which can differ from the headers used to build.
 */
#include "testkit.h"

#include <SDL.h>

namespace {

// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr int FIRST_COMPAT_PATCH = 50;

}  // namespace

int LoadedSdlPatch()
{
    return SDL_Linked_Version()->patch;
}

SdlRuntime CurrentSdlRuntime()
{
    return LoadedSdlPatch() >= FIRST_COMPAT_PATCH ? SdlRuntime::Compat : SdlRuntime::Classic;
}

const char* SdlRuntimeName(SdlRuntime runtime)
{
    return runtime == SdlRuntime::Classic ? "classic" : "compat";
}

bool OnClassicSdl()
{
    return CurrentSdlRuntime() == SdlRuntime::Classic;
}
