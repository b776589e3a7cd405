// Stacked on the virtual-pad preload in scripts/tsan-preload.sh: from the program's first frame
// pause on, as the benchmark's changer does, presses and releases button 0 of pad 0 through
// vpad_pad_button_now from a thread of its own, then ends the program with SIGTERM. PRESS_CHANGES
// changes (400 by default), 1 to 4 ms apart, so they meet the program's frames at every point.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using PadButtonNowFn = int (*)(int, int, int);

void SleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void Press()
{
    const char* text = std::getenv("PRESS_CHANGES");
    const long changes = text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : 400;
    auto setButton = reinterpret_cast<PadButtonNowFn>(dlsym(RTLD_DEFAULT, "vpad_pad_button_now"));
    // The pad is there once the program has started SDL's joysticks.
    int tries = 500;
    while (setButton != nullptr && setButton(0, 0, 0) == 0 && --tries > 0)
        SleepMs(10);
    long done = 0;
    for (long i = 0; setButton != nullptr && tries > 0 && i < changes; ++i) {
        SleepMs(1 + i % 4);
        done += setButton(0, 0, static_cast<int>(i % 2 == 0));
    }
    std::fprintf(stderr, "press_thread: %ld of %ld changes sent\n", done, changes);
    SleepMs(200);
    kill(getpid(), SIGTERM);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_Delay(std::uint32_t ms)
{
    static std::atomic<bool> started{false};
    static const auto next = reinterpret_cast<void (*)(std::uint32_t)>(dlsym(RTLD_NEXT, "SDL_Delay"));
    if (!started.exchange(true))
        std::thread(Press).detach();
    next(ms);
}
