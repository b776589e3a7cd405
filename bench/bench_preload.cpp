// LD_PRELOAD library for timing whole-program runs of the unchanged monitor.
// It logs, with CLOCK_MONOTONIC nanoseconds, every frame pause, display update,
// joystick button event polled and X image upload, and can make button changes
// at random moments. Works on sdl12-compat and on the classic SDL 1.2 library.
// The pad is vpad_preload's evdev pad 0 (load vpad_preload first, with a scenario
// that declares it): a change is written to the device at once, from a thread of
// its own, and SDL's Linux driver reads it at its next pump, as a real pad's.
//
// Environment:
//   BENCH_LOG=<file>         where the log goes (required; nothing is done without it)
//   BENCH_CHANGES=<n>        n button-0 changes at random moments, then SIGTERM to self
//   BENCH_GAP_MS=<lo>,<hi>   gap between changes, uniform (default 30,60)
//   BENCH_SEED=<n>           random seed (default 1)
//
// Log lines, "<kind> <ns> <a> <b>": start (a: pid), frame (each SDL_Delay), poll (a
// button-0 event returned; a: 1 press, 0 release), update (SDL_UpdateRects; a: hash
// of button 0's box as pushed, with BENCH_CHANGES; b: ns spent), flip (b: ns spent),
// change (a: the new state), xput (an X image upload; a, b: its size), xsync (an
// XSync returned), error (a: 1 no evdev pad, 2 SDL_Init failed), exit.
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

#include "clock_ns.h"
#include "marker_spots.h"
#include "next_symbol.h"

namespace {

constexpr size_t LOG_BUFFER_BYTES = 64 * 1024;
constexpr int WATCH_X = MarkerBoxCorner(4).x;  // box of button 0, wholly inside the window
constexpr int WATCH_Y = MarkerBoxCorner(4).y;
constexpr int WATCH_SIZE = MARKER_CELL;
constexpr int CHANGE_WARMUP_MS = 500;
constexpr int CHANGE_SETTLE_MS = 300;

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

struct Settings {
    long changes = 0;
    long gapLoMs = 30;
    long gapHiMs = 60;
    unsigned long seed = 1;
};
Settings settings;

std::atomic<bool> changerStarted{false};

// vpad_preload's: sets a button of an evdev pad and sends the report at once.
using PadButtonNowFn = int (*)(int, int, int);

void SleepNs(long long ns)
{
    timespec pause{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void RunChanges()
{
    auto setButton = reinterpret_cast<PadButtonNowFn>(dlsym(RTLD_DEFAULT, "vpad_pad_button_now"));
    if (setButton == nullptr) {
        Note("error", NowNs(), 1);
        FlushLog();
        kill(getpid(), SIGTERM);
        return;
    }

    std::mt19937_64 random(settings.seed);
    std::uniform_int_distribution<long long> gap(settings.gapLoMs * 1000000LL, settings.gapHiMs * 1000000LL);
    SleepNs(CHANGE_WARMUP_MS * 1000000LL);
    int state = 0;
    for (long i = 0; i < settings.changes; ++i) {
        SleepNs(gap(random));
        state = !state;
        const long long at = NowNs();
        if (setButton(0, 0, state) == 0) {
            Note("error", NowNs(), 1);
            break;
        }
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

}  // namespace

// Opaque X types: only pointers and sizes pass through.
extern "C" {

__attribute__((visibility("default"))) int SDL_Init(Uint32 flags)
{
    static auto next = NextSymbol<int (*)(Uint32)>("SDL_Init");
    const int result = next(flags);
    if (result < 0 && traceLog.fd >= 0) {
        std::fprintf(stderr, "bench: SDL_Init failed: %s\n", SDL_GetError());
        Note("error", NowNs(), 2);
    }
    return result;
}

__attribute__((visibility("default"))) void SDL_Delay(Uint32 ms)
{
    static auto next = NextSymbol<void (*)(Uint32)>("SDL_Delay");
    Note("frame", NowNs());
    if (settings.changes > 0 && !changerStarted.exchange(true))
        std::thread(RunChanges).detach();
    next(ms);
}

__attribute__((visibility("default"))) int SDL_PollEvent(SDL_Event* event)
{
    static auto next = NextSymbol<int (*)(SDL_Event*)>("SDL_PollEvent");
    const int result = next(event);
    if (result && event != nullptr &&
        (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP) && event->jbutton.button == 0)
        Note("poll", NowNs(), event->type == SDL_JOYBUTTONDOWN ? 1 : 0);
    return result;
}

__attribute__((visibility("default"))) void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    static auto next = NextSymbol<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    const long long at = NowNs();
    const unsigned long signature = settings.changes > 0 ? WatchSignature(screen) : 0;
    next(screen, count, rects);
    Note("update", at, static_cast<long>(signature), static_cast<long>(NowNs() - at));
}

__attribute__((visibility("default"))) int SDL_Flip(SDL_Surface* screen)
{
    static auto next = NextSymbol<int (*)(SDL_Surface*)>("SDL_Flip");
    const long long at = NowNs();
    const int result = next(screen);
    Note("flip", at, 0, static_cast<long>(NowNs() - at));
    return result;
}

// The X image uploads and the round trips that follow them: when the pixels
// have been handed to, and taken by, the X server.
__attribute__((visibility("default"))) int XShmPutImage(void* display, unsigned long drawable, void* gc,
                                                        void* image, int srcX, int srcY, int dstX, int dstY,
                                                        unsigned width, unsigned height, int sendEvent)
{
    static auto next = NextSymbolIn<int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int)>(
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
        NextSymbolIn<int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned)>("XPutImage",
                                                                                         "libX11.so.6");
    const int result = next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
    Note("xput", NowNs(), static_cast<long>(width), static_cast<long>(height));
    return result;
}

__attribute__((visibility("default"))) int XSync(void* display, int discard)
{
    static auto next = NextSymbolIn<int (*)(void*, int)>("XSync", "libX11.so.6");
    const int result = next(display, discard);
    Note("xsync", NowNs());
    return result;
}

}  // extern "C"
