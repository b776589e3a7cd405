#include "process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

struct SdlDefault {
    const char* name;
    const char* value;
};

constexpr SdlDefault SDL_DEFAULTS[] = {
    // SDL2 (under sdl12-compat) drops presses while the window is unfocused but
    // still passes releases; SDL 1.2 kept them all.
    {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"},
    // Presenting the small window in software is much cheaper than through a GPU context.
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
};

constexpr int STANDARD_STREAM_COUNT = 3;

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
    for (const SdlDefault& setting : SDL_DEFAULTS)
        setenv(setting.name, setting.value, 0);
}
