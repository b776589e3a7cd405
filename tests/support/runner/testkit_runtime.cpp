#include "testkit.h"

#include <dlfcn.h>

#include <string>

#include <SDL.h>

namespace {

// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr int FIRST_COMPAT_PATCH = 50;

// The libraries under sdl12-compat are in the process already (sdl12-compat loads SDL2, and
// sdl2-compat SDL3, when they are loaded); their own SDL_GetVersion says which they are.
void* Loaded(const char* soname)
{
    return dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
}

// "2.32.74"; empty without SDL2. SDL2's SDL_GetVersion fills three bytes.
std::string Sdl2Version()
{
    void* sdl2 = Loaded("libSDL2-2.0.so.0");
    if (sdl2 == nullptr)
        return "";
    using GetVersion = void (*)(Uint8*);
    auto getVersion = reinterpret_cast<GetVersion>(dlsym(sdl2, "SDL_GetVersion"));
    std::string version;
    if (getVersion != nullptr) {
        Uint8 parts[3] = {};
        getVersion(parts);
        version = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
    }
    dlclose(sdl2);
    return version;
}

}  // namespace

int LoadedSdlPatch()
{
    return SDL_Linked_Version()->patch;
}

std::string LoadedSdl2Version()
{
    const std::string version = Sdl2Version();
    return version.substr(0, version.rfind('.'));
}

bool OnSdl3()
{
    return !LoadedSdl3Version().empty();
}

// SDL3's SDL_GetVersion returns major * 1000000 + minor * 1000 + micro.
std::string LoadedSdl3Version()
{
    void* sdl3 = Loaded("libSDL3.so.0");
    if (sdl3 == nullptr)
        return "";
    using GetVersion = int (*)();
    auto getVersion = reinterpret_cast<GetVersion>(dlsym(sdl3, "SDL_GetVersion"));
    std::string version;
    if (getVersion != nullptr) {
        const int number = getVersion();
        version = std::to_string(number / 1000000) + "." + std::to_string(number / 1000 % 1000) + "." +
                  std::to_string(number % 1000);
    }
    dlclose(sdl3);
    return version;
}

std::string LoadedSdlChain()
{
    const std::string patch = std::to_string(LoadedSdlPatch());
    if (OnClassicSdl())
        return "classic SDL 1.2." + patch;
    const std::string sdl2 = Sdl2Version();
    if (sdl2.empty())
        return "sdl12-compat 1.2." + patch + ", without SDL2";
    if (OnSdl3())
        return "sdl12-compat 1.2." + patch + ", on sdl2-compat " + sdl2 + ", on SDL3 " + LoadedSdl3Version();
    return "sdl12-compat 1.2." + patch + ", on SDL2 " + sdl2;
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
