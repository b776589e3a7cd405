// Only SDL2 headers here: this file must never see SDL 1.2's declarations.
#include "vpad_sdl2.h"

#include <dlfcn.h>

#include <cstring>

#include <SDL2/SDL.h>

namespace {

constexpr int MAX_PADS = 16;

// SDL2's functions, found at run time. decltype takes each signature from SDL2's own header
// without linking to the library. The pointers are null until Sdl2JoystickInit has filled them, so
// it must succeed before a pad is attached.
struct Api {
    void* library = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_JoystickAttachVirtualEx) attach = nullptr;
    decltype(&SDL_JoystickOpen) open = nullptr;
    decltype(&SDL_JoystickSetVirtualButton) setButton = nullptr;
    decltype(&SDL_JoystickSetVirtualAxis) setAxis = nullptr;
};

Api api;

// SDL2's own handle per pad, kept open for setting values (SDL 1.2 opens its own).
SDL_Joystick* handles[MAX_PADS];
int padCount = 0;

template <typename Function>
bool Lookup(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(api.library, name));
    return function != nullptr;
}

// Null for a pad that was never attached, which lets the setters return false before they touch an
// `api` pointer.
SDL_Joystick* Handle(int pad)
{
    return pad >= 0 && pad < padCount ? handles[pad] : nullptr;
}

}  // namespace

bool Sdl2JoystickInit(const char*& error)
{
    // RTLD_LOCAL keeps SDL2's names out of the global scope, where they would clash with SDL 1.2's
    // identical ones. RTLD_NOW brings unresolved symbols to light here instead of at a later call.
    api.library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (api.library == nullptr) {
        error = dlerror();
        return false;
    }
    if (!Lookup(api.initSubSystem, "SDL_InitSubSystem") || !Lookup(api.getError, "SDL_GetError") ||
        !Lookup(api.attach, "SDL_JoystickAttachVirtualEx") || !Lookup(api.open, "SDL_JoystickOpen") ||
        !Lookup(api.setButton, "SDL_JoystickSetVirtualButton") || !Lookup(api.setAxis, "SDL_JoystickSetVirtualAxis")) {
        error = "SDL2 lacks the virtual joystick API";
        return false;
    }
    if (api.initSubSystem(SDL_INIT_JOYSTICK) < 0) {
        error = api.getError();
        return false;
    }
    return true;
}

bool Sdl2AttachPad(int axes, int buttons, int hats, const char* name, const char*& error)
{
    if (padCount == MAX_PADS) {
        error = "too many pads";
        return false;
    }
    SDL_VirtualJoystickDesc desc;
    // Zeroing leaves the optional callbacks and ids unset; SDL2 checks the version field to know
    // the structure's layout.
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    const int device = api.attach(&desc);
    if (device < 0) {
        error = api.getError();
        return false;
    }
    SDL_Joystick* handle = api.open(device);
    if (handle == nullptr) {
        error = api.getError();
        return false;
    }
    // Stored and counted only after both attach and open worked, so a failed call uses up no pad
    // number.
    handles[padCount] = handle;
    ++padCount;
    return true;
}

// SDL2 shows the new value at its next joystick update, not at once; the same goes for
// Sdl2SetAxis.
bool Sdl2SetButton(int pad, int button, int pressed)
{
    SDL_Joystick* handle = Handle(pad);
    return handle != nullptr && api.setButton(handle, button, static_cast<Uint8>(pressed)) == 0;
}

bool Sdl2SetAxis(int pad, int axis, int value)
{
    SDL_Joystick* handle = Handle(pad);
    return handle != nullptr && api.setAxis(handle, axis, static_cast<Sint16>(value)) == 0;
}
