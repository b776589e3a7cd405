// LD_PRELOAD library for timing whole-program runs of the unchanged monitor.
// It logs, with CLOCK_MONOTONIC nanoseconds, every frame pause, display update,
// joystick button event polled and X image upload, and can make button changes
// at random moments. Works on sdl12-compat and on the classic SDL 1.2 library.
//
// Environment:
//   BENCH_LOG=<file>         where the log goes (required; nothing is done without it)
//   BENCH_PAD=standin        fake one joystick inside SDL 1.2 (for libraries without
//                            SDL2's virtual pads); changes become SDL 1.2 events at the
//                            next poll, as a real device's state does at the next pump
//   BENCH_PAD=virtual        change SDL2 virtual pad 0 (attached by vpad_preload)
//   BENCH_EVERY_FRAME=1      with standin: button 0 and axis 0 change on every frame
//   BENCH_CHANGES=<n>        n button-0 changes at random moments, then SIGTERM to self
//   BENCH_GAP_MS=<lo>,<hi>   gap between changes, uniform (default 30,60)
//   BENCH_SEED=<n>           random seed (default 1)
//
// Log lines, "<kind> <ns> <a> <b>": start (a: pid), frame (each SDL_Delay), poll (a
// button-0 event returned; a: 1 press, 0 release), update (SDL_UpdateRects; a: hash
// of button 0's box as pushed, with BENCH_CHANGES; b: ns spent), flip (b: ns spent),
// change (a: the new state), xput (an X image upload; a, b: its size), xsync (an
// XSync returned), error (a: 1 no virtual pad, 2 SDL_Init failed), exit.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include "marker_spots.h"

namespace {

constexpr size_t LOG_BUFFER_BYTES = 64 * 1024;
constexpr int WATCH_X = MarkerBoxCorner(4).x;  // box of button 0, wholly inside the window
constexpr int WATCH_Y = MarkerBoxCorner(4).y;
constexpr int WATCH_SIZE = MARKER_CELL;
constexpr int STANDIN_AXES = 2;
constexpr int STANDIN_BUTTONS = 6;
constexpr int CHANGE_WARMUP_MS = 500;
constexpr int CHANGE_SETTLE_MS = 300;

long long NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Buffered so the log costs almost nothing inside the measured run.
struct Log {
    int fd = -1;
    pid_t owner = 0;  // children SDL or GL forks write nothing
    std::mutex lock;
    char buffer[LOG_BUFFER_BYTES];
    size_t used = 0;
};
Log traceLog;

void FlushLocked()
{
    if (getpid() != traceLog.owner) {
        traceLog.used = 0;
        return;
    }
    size_t done = 0;
    while (done < traceLog.used) {
        const ssize_t n = write(traceLog.fd, traceLog.buffer + done, traceLog.used - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    traceLog.used = 0;
}

void Note(const char* kind, long long ns, long a = 0, long b = 0)
{
    if (traceLog.fd < 0)
        return;
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%s %lld %ld %ld\n", kind, ns, a, b);
    std::lock_guard<std::mutex> hold(traceLog.lock);
    if (traceLog.used + static_cast<size_t>(n) > sizeof traceLog.buffer)
        FlushLocked();
    std::memcpy(traceLog.buffer + traceLog.used, line, static_cast<size_t>(n));
    traceLog.used += static_cast<size_t>(n);
}

void FlushLog()
{
    if (traceLog.fd < 0)
        return;
    std::lock_guard<std::mutex> hold(traceLog.lock);
    FlushLocked();
}

template <typename Fn>
Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// sdl12-compat loads SDL2, and with it Xlib, outside the global scope, where
// RTLD_NEXT does not look.
template <typename Fn>
Fn NextIn(const char* name, const char* library)
{
    if (void* found = dlsym(RTLD_NEXT, name))
        return reinterpret_cast<Fn>(found);
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    return handle != nullptr ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
}

enum class PadMode { None, Standin, Virtual };

struct Settings {
    PadMode pad = PadMode::None;
    bool everyFrame = false;
    long changes = 0;
    long gapLoMs = 30;
    long gapHiMs = 60;
    unsigned long seed = 1;
};
Settings settings;

// Button 0 of the stand-in pad: what the device shows and what SDL 1.2 was told.
std::atomic<int> standinDevice{0};
int standinReported = 0;
int standinFrame = 0;
char standinHandle;  // only its address is used
constexpr const char* STANDIN_NAME = "bench stand-in pad";

std::atomic<bool> changerStarted{false};

void PushStandinButton(int pressed)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = 0;
    event.jbutton.button = 0;
    event.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void PushStandinAxis(Sint16 value)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.which = 0;
    event.jaxis.axis = 0;
    event.jaxis.value = value;
    SDL_PushEvent(&event);
}

using SetVirtualButtonFn = int (*)(void*, int, Uint8);
using OpenSdl2StickFn = void* (*)(int);

void SleepNs(long long ns)
{
    timespec pause{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void RunChanges()
{
    SetVirtualButtonFn setButton = nullptr;
    void* stick = nullptr;
    if (settings.pad == PadMode::Virtual) {
        void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (sdl2 != nullptr) {
            auto open = reinterpret_cast<OpenSdl2StickFn>(dlsym(sdl2, "SDL_JoystickOpen"));
            setButton = reinterpret_cast<SetVirtualButtonFn>(dlsym(sdl2, "SDL_JoystickSetVirtualButton"));
            stick = open != nullptr ? open(0) : nullptr;
        }
        if (stick == nullptr || setButton == nullptr) {
            Note("error", NowNs(), 1);
            FlushLog();
            kill(getpid(), SIGTERM);
            return;
        }
    }

    std::mt19937_64 random(settings.seed);
    std::uniform_int_distribution<long long> gap(settings.gapLoMs * 1000000LL, settings.gapHiMs * 1000000LL);
    SleepNs(CHANGE_WARMUP_MS * 1000000LL);
    int state = 0;
    for (long i = 0; i < settings.changes; ++i) {
        SleepNs(gap(random));
        state = !state;
        const long long at = NowNs();
        if (settings.pad == PadMode::Virtual)
            setButton(stick, 0, static_cast<Uint8>(state));
        else
            standinDevice.store(state);
        Note("change", at, state);
    }
    SleepNs(CHANGE_SETTLE_MS * 1000000LL);
    FlushLog();
    kill(getpid(), SIGTERM);
}

unsigned long WatchSignature(const SDL_Surface* screen)
{
    if (screen == nullptr || screen->pixels == nullptr || screen->w < WATCH_X + WATCH_SIZE ||
        screen->h < WATCH_Y + WATCH_SIZE)
        return 0;
    const int bpp = screen->format->BytesPerPixel;
    unsigned long hash = 1469598103934665603UL;
    for (int row = 0; row < WATCH_SIZE; ++row) {
        const auto* p = static_cast<const Uint8*>(screen->pixels) + (WATCH_Y + row) * screen->pitch + WATCH_X * bpp;
        for (int i = 0; i < WATCH_SIZE * bpp; ++i)
            hash = (hash ^ p[i]) * 1099511628211UL;
    }
    return hash & 0x7fffffffffffffffUL;
}

long EnvLong(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

bool Start()
{
    const char* path = std::getenv("BENCH_LOG");
    if (path == nullptr || *path == '\0')
        return false;
    // Only the monitor itself logs, not programs it may start.
    const std::string owner = std::to_string(getpid());
    const char* first = std::getenv("BENCH_LOG_PID");
    if (first != nullptr && owner != first)
        return false;
    setenv("BENCH_LOG_PID", owner.c_str(), 1);
    traceLog.owner = getpid();
    traceLog.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const char* pad = std::getenv("BENCH_PAD");
    if (pad != nullptr && std::strcmp(pad, "standin") == 0)
        settings.pad = PadMode::Standin;
    else if (pad != nullptr && std::strcmp(pad, "virtual") == 0)
        settings.pad = PadMode::Virtual;
    settings.everyFrame = EnvLong("BENCH_EVERY_FRAME", 0) != 0;
    settings.changes = EnvLong("BENCH_CHANGES", 0);
    settings.seed = static_cast<unsigned long>(EnvLong("BENCH_SEED", 1));
    if (const char* gaps = std::getenv("BENCH_GAP_MS"))
        std::sscanf(gaps, "%ld,%ld", &settings.gapLoMs, &settings.gapHiMs);
    Note("start", NowNs(), getpid());
    return true;
}

// After every other definition here, so it runs once they are initialised.
[[maybe_unused]] const bool startedUp = Start();

__attribute__((destructor)) void Stop()
{
    Note("exit", NowNs());
    FlushLog();
}

bool Standin()
{
    return traceLog.fd >= 0 && settings.pad == PadMode::Standin;
}

}  // namespace

// Opaque X types: only pointers and sizes pass through.
extern "C" {

__attribute__((visibility("default"))) int SDL_Init(Uint32 flags)
{
    static auto next = Next<int (*)(Uint32)>("SDL_Init");
    const int result = next(flags);
    if (result < 0 && traceLog.fd >= 0) {
        std::fprintf(stderr, "bench: SDL_Init failed: %s\n", SDL_GetError());
        Note("error", NowNs(), 2);
    }
    return result;
}

__attribute__((visibility("default"))) void SDL_Delay(Uint32 ms)
{
    static auto next = Next<void (*)(Uint32)>("SDL_Delay");
    Note("frame", NowNs());
    if (settings.changes > 0 && !changerStarted.exchange(true))
        std::thread(RunChanges).detach();
    if (Standin() && settings.everyFrame) {
        standinFrame = !standinFrame;
        PushStandinButton(standinFrame);
        PushStandinAxis(standinFrame ? 32767 : 0);
    }
    next(ms);
}

__attribute__((visibility("default"))) int SDL_PollEvent(SDL_Event* event)
{
    static auto next = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
    if (Standin()) {
        const int device = standinDevice.load();
        if (device != standinReported) {
            standinReported = device;
            PushStandinButton(device);
        }
    }
    const int result = next(event);
    if (result && event != nullptr &&
        (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP) && event->jbutton.button == 0)
        Note("poll", NowNs(), event->type == SDL_JOYBUTTONDOWN ? 1 : 0);
    return result;
}

__attribute__((visibility("default"))) void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    static auto next = Next<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    const long long at = NowNs();
    const unsigned long signature = settings.changes > 0 ? WatchSignature(screen) : 0;
    next(screen, count, rects);
    Note("update", at, static_cast<long>(signature), static_cast<long>(NowNs() - at));
}

__attribute__((visibility("default"))) int SDL_Flip(SDL_Surface* screen)
{
    static auto next = Next<int (*)(SDL_Surface*)>("SDL_Flip");
    const long long at = NowNs();
    const int result = next(screen);
    Note("flip", at, 0, static_cast<long>(NowNs() - at));
    return result;
}

__attribute__((visibility("default"))) int SDL_NumJoysticks(void)
{
    static auto next = Next<int (*)(void)>("SDL_NumJoysticks");
    return Standin() ? 1 : next();
}

__attribute__((visibility("default"))) SDL_Joystick* SDL_JoystickOpen(int index)
{
    static auto next = Next<SDL_Joystick* (*)(int)>("SDL_JoystickOpen");
    if (Standin())
        return index == 0 ? reinterpret_cast<SDL_Joystick*>(&standinHandle) : nullptr;
    return next(index);
}

__attribute__((visibility("default"))) void SDL_JoystickClose(SDL_Joystick* stick)
{
    static auto next = Next<void (*)(SDL_Joystick*)>("SDL_JoystickClose");
    if (stick != reinterpret_cast<SDL_Joystick*>(&standinHandle))
        next(stick);
}

__attribute__((visibility("default"))) const char* SDL_JoystickName(int index)
{
    static auto next = Next<const char* (*)(int)>("SDL_JoystickName");
    if (Standin())
        return index == 0 ? STANDIN_NAME : nullptr;
    return next(index);
}

__attribute__((visibility("default"))) int SDL_JoystickNumAxes(SDL_Joystick* stick)
{
    static auto next = Next<int (*)(SDL_Joystick*)>("SDL_JoystickNumAxes");
    return stick == reinterpret_cast<SDL_Joystick*>(&standinHandle) ? STANDIN_AXES : next(stick);
}

__attribute__((visibility("default"))) int SDL_JoystickNumButtons(SDL_Joystick* stick)
{
    static auto next = Next<int (*)(SDL_Joystick*)>("SDL_JoystickNumButtons");
    return stick == reinterpret_cast<SDL_Joystick*>(&standinHandle) ? STANDIN_BUTTONS : next(stick);
}

__attribute__((visibility("default"))) int SDL_JoystickNumBalls(SDL_Joystick* stick)
{
    static auto next = Next<int (*)(SDL_Joystick*)>("SDL_JoystickNumBalls");
    return stick == reinterpret_cast<SDL_Joystick*>(&standinHandle) ? 0 : next(stick);
}

// The X image uploads and the round trips that follow them: when the pixels
// have been handed to, and taken by, the X server.
__attribute__((visibility("default"))) int XShmPutImage(void* display, unsigned long drawable, void* gc,
                                                        void* image, int srcX, int srcY, int dstX, int dstY,
                                                        unsigned width, unsigned height, int sendEvent)
{
    static auto next = NextIn<int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int)>(
        "XShmPutImage", "libXext.so.6");
    const int result = next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
    Note("xput", NowNs(), static_cast<long>(width), static_cast<long>(height));
    return result;
}

__attribute__((visibility("default"))) int XPutImage(void* display, unsigned long drawable, void* gc, void* image,
                                                     int srcX, int srcY, int dstX, int dstY, unsigned width,
                                                     unsigned height)
{
    static auto next =
        NextIn<int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned)>("XPutImage",
                                                                                         "libX11.so.6");
    const int result = next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
    Note("xput", NowNs(), static_cast<long>(width), static_cast<long>(height));
    return result;
}

__attribute__((visibility("default"))) int XSync(void* display, int discard)
{
    static auto next = NextIn<int (*)(void*, int)>("XSync", "libX11.so.6");
    const int result = next(display, discard);
    Note("xsync", NowNs());
    return result;
}

}  // extern "C"
