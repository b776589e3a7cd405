// Only SDL2 headers here: this file must never see SDL 1.2's declarations.
#include "virtual_pads.h"

#include <dlfcn.h>

#include <vector>

#include <SDL2/SDL.h>

namespace {

// Filled by AttachVirtualPads, which must run before the setters: each setter looks its function
// up once, at its first call, and keeps that result.
void* sdl2 = nullptr;
// The index is the pad number, which holds because attaching stops as soon as a device index
// differs from the loop's.
std::vector<SDL_Joystick*> handles;

template <typename Function>
Function Lookup(const char* name)
{
    return reinterpret_cast<Function>(dlsym(sdl2, name));
}

// Gives null for a pad that was not attached, which the setters turn into false.
SDL_Joystick* Handle(int pad)
{
    return pad >= 0 && pad < static_cast<int>(handles.size()) ? handles[pad] : nullptr;
}

}  // namespace

std::string AttachVirtualPads(const VirtualPad* pads, int count)
{
    // RTLD_LOCAL is what keeps SDL2's names out of the global scope, where SDL 1.2 has functions
    // of the same names.
    sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (sdl2 == nullptr)
        return std::string("dlopen: ") + dlerror();

    // decltype takes only the type from SDL2's header, so the executable needs no link to SDL2.
    const auto initSubSystem = Lookup<decltype(&SDL_InitSubSystem)>("SDL_InitSubSystem");
    const auto getError = Lookup<decltype(&SDL_GetError)>("SDL_GetError");
    const auto attach = Lookup<decltype(&SDL_JoystickAttachVirtualEx)>("SDL_JoystickAttachVirtualEx");
    const auto open = Lookup<decltype(&SDL_JoystickOpen)>("SDL_JoystickOpen");
    if (initSubSystem == nullptr || getError == nullptr || attach == nullptr || open == nullptr)
        return "SDL2 lacks the virtual joystick API";
    if (initSubSystem(SDL_INIT_JOYSTICK) < 0)
        return std::string("SDL_InitSubSystem: ") + getError();

    for (int i = 0; i < count; ++i) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(pads[i].axes);
        desc.nbuttons = static_cast<Uint16>(pads[i].buttons);
        desc.nhats = static_cast<Uint16>(pads[i].hats);
        desc.name = pads[i].name;
        const int device = attach(&desc);
        // Catches a failed attach, which gives -1, and also a joystick that was there first: with
        // one present, pad 0 would become device 1 and the tests' numbering would be off.
        if (device != i)
            return "attaching pad " + std::to_string(i) + " gave device " + std::to_string(device) + ": " +
                   getError();
        // SDL2's own handle, kept open for setting values; SDL 1.2 opens its own.
        SDL_Joystick* handle = open(device);
        if (handle == nullptr)
            return std::string("SDL_JoystickOpen: ") + getError();
        handles.push_back(handle);
    }
    return "";
}

bool SetVirtualButton(int pad, int button, int pressed)
{
    static const auto set = Lookup<decltype(&SDL_JoystickSetVirtualButton)>("SDL_JoystickSetVirtualButton");
    SDL_Joystick* handle = Handle(pad);
    return handle != nullptr && set(handle, button, static_cast<Uint8>(pressed)) == 0;
}

// The value has to lie within -32768 to 32767, as the cast to Sint16 would change a larger one.
bool SetVirtualAxis(int pad, int axis, int value)
{
    static const auto set = Lookup<decltype(&SDL_JoystickSetVirtualAxis)>("SDL_JoystickSetVirtualAxis");
    SDL_Joystick* handle = Handle(pad);
    return handle != nullptr && set(handle, axis, static_cast<Sint16>(value)) == 0;
}
