/*
 * Tells which SDL 1.2 library the process really runs on, from the version the loaded library
 * reports and not the headers'.
 */
#include "testkit.h"

#include <dlfcn.h>

#include <string>

#include <SDL.h>

namespace {

// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr int FIRST_COMPAT_PATCH = 50;

}  // namespace

int LoadedSdlPatch()
{
    return SDL_Linked_Version()->patch;
}

std::string LoadedSdl2Version()
{
    // sdl12-compat loads SDL2 itself; SDL_GetVersion fills SDL2's three-byte version.
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD only finds a library that is already in the process, so asking never pulls SDL2
    // in.
    if (sdl2 == nullptr)
        return "";
    using GetVersion = void (*)(Uint8*);
    auto getVersion = reinterpret_cast<GetVersion>(dlsym(sdl2, "SDL_GetVersion"));
    std::string version;
    if (getVersion != nullptr) {
        Uint8 parts[3] = {};
        getVersion(parts);
        version = std::to_string(parts[0]) + "." + std::to_string(parts[1]);
    }
    // Gives back only the reference taken above.
    dlclose(sdl2);
    return version;
}

SdlRuntime CurrentSdlRuntime()
{
    // Patch 15 gives Classic, patch 50 Compat.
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
