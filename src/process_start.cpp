#include "process_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <SDL.h>

#include "kernel_flat.h"
#include "window_scale.h"

namespace {

struct SdlDefault {
    const char* name;
    const char* value;
};

constexpr const char* KERNEL_FLAT_SETTING = "SDL_LINUX_JOYSTICK_DEADZONES";

// Whether the user set KERNEL_FLAT_SETTING: then it stands.
bool userSetKernelFlat = false;

constexpr SdlDefault SDL_DEFAULTS[] = {
    // SDL2 (under sdl12-compat) drops presses while the window is unfocused but
    // still passes releases; SDL 1.2 kept them all.
    {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"},
    // Presenting the small window in software is much cheaper than through a GPU context.
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
    // SDL2's Linux driver ignores the kernel's flat zone unless told; SDL 1.2 honoured it,
    // so a 0..255 stick resting a little off 128 showed an arrow on sdl12-compat. (Not where
    // a flat is too wide for it: RawAxesForWideFlat.)
    {KERNEL_FLAT_SETTING, "1"},
};

// sdl12-compat from 1.2.70 on makes its window an OpenGL one whenever SDL's first render driver
// is "opengl", as SDL3 lists it, whatever SDL_RENDER_DRIVER says; SDL3 then starts Mesa (80 MB,
// 30 threads) for a window we present in software. Finding no GL library, it makes a plain one.
constexpr const char* NO_GL_LIBRARY = "/nonexistent/libGL.so.1";
// A user who set either of these to anything but our own values may want GL: the library is then
// left to SDL.
constexpr SdlDefault SOFTWARE_CHOICES[] = {
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "software"},
};
constexpr const char* RENDER_CHOICES[] = {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"};

constexpr int STANDARD_STREAM_COUNT = 3;

// Video drivers that show no window: SDL2's (under sdl12-compat) and classic SDL 1.2's.
constexpr const char* WINDOWLESS_DRIVERS[] = {"offscreen", "dummy", "evdev", "caca", "aalib"};
constexpr int DRIVER_NAME_MAX = 64;

// An address of a kind libdbus does not know: it fails at once, and starts nothing.
constexpr const char* NO_SESSION_BUS = "disabled:";

// libdbus's own choice of session bus: DBUS_SESSION_BUS_ADDRESS if not empty, else the
// socket $XDG_RUNTIME_DIR/bus if it is ours.
bool SessionBusFound()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr)
        return false;
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "%s/bus", runtimeDir);
    struct stat bus;
    return length >= 0 && length < static_cast<int>(sizeof path) && lstat(path, &bus) == 0 && bus.st_uid == getuid() &&
           S_ISSOCK(bus.st_mode);
}

bool SoftwareChoice(const char* name, const char* value)
{
    return std::any_of(std::begin(SOFTWARE_CHOICES), std::end(SOFTWARE_CHOICES), [&](const SdlDefault& choice) {
        return std::strcmp(choice.name, name) == 0 && strcasecmp(choice.value, value) == 0;
    });
}

bool UserMayWantGl()
{
    return std::any_of(std::begin(RENDER_CHOICES), std::end(RENDER_CHOICES), [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && !SoftwareChoice(name, value);
    });
}

}  // namespace

void OpenStandardStreams()
{
    for (int fd = 0; fd < STANDARD_STREAM_COUNT; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free number: this one, as the lower ones are open by now.
        open("/dev/null", O_RDWR);
    }
}

void SetSdlDefaults()
{
    userSetKernelFlat = std::getenv(KERNEL_FLAT_SETTING) != nullptr;
    const bool mayWantGl = UserMayWantGl();
    for (const SdlDefault& setting : SDL_DEFAULTS)
        setenv(setting.name, setting.value, 0);
    if (!mayWantGl)
        setenv("SDL_OPENGL_LIBRARY", NO_GL_LIBRARY, 0);
    SetDesktopWindowScale();
    // Finding no session bus, libdbus (SDL2 asks it for one) has
    // dbus-launch start a bus that outlives the run, and waits seconds for it without a home.
    if (!SessionBusFound())
        setenv("DBUS_SESSION_BUS_ADDRESS", NO_SESSION_BUS, 1);
}

void AfterSdlInit()
{
    CloseDesktopConnection();
}

bool RawAxesForWideFlat()
{
    // Told to take the flat off, SDL2 turns an axis round whose flat is a quarter of its range
    // or more: there the raw values, which at least point the right way.
    if (userSetKernelFlat || !WideKernelFlatPresent())
        return false;
    setenv(KERNEL_FLAT_SETTING, "0", 1);
    return true;
}

bool StartedWithoutWindow()
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && *chosen != '\0')
        return false;
    char driver[DRIVER_NAME_MAX];
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr)
        return true;
    for (const char* windowless : WINDOWLESS_DRIVERS) {
        if (strcasecmp(driver, windowless) == 0)
            return true;
    }
    return false;
}
