// LD_PRELOAD library for timing whole-program runs of the unchanged monitor, stacked on
// vpad_preload (load that first): the kit's trace (VPAD_TRACE) already times every frame pause,
// display update and flip and lists every event polled; this adds to the same trace what only the
// benchmark needs: the X image uploads and round trips, and button changes at random moments.
// Works on sdl12-compat and on the classic SDL 1.2 library. scripts/tsan-preload.sh runs its changes
// under ThreadSanitizer too, 1 to 4 ms apart.
// The pad is vpad_preload's evdev pad 0 (a scenario must declare it): a change is written to the
// device at once, from a thread of its own, and SDL's Linux driver reads it at its next pump, as
// a real pad's.
//
// Environment:
//   BENCH_CHANGES=<n>        n button-0 changes at random moments, then SIGTERM to self; the
//                            trace's update lines then hash button 0's box (VPAD_WATCH)
//   BENCH_GAP_MS=<lo>,<hi>   gap between changes, uniform (default 30,60)
//   BENCH_SEED=<n>           random seed (default 1)
//
// Trace lines added, times in CLOCK_MONOTONIC ns: "change <ns> <state>" (the time just before the
// change was written), "xput <ns> <w> <h>" (an X image upload returned), "xsync <ns>" (an XSync
// returned), "error <ns> bench: <why>".
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "clock_ns.h"
#include "marker_spots.h"
#include "next_symbol.h"

namespace {

constexpr int WATCH_X = MarkerBoxCorner(4).x;  // box of button 0, wholly inside the window
constexpr int WATCH_Y = MarkerBoxCorner(4).y;
constexpr int WATCH_SIZE = MARKER_CELL;
constexpr int CHANGE_WARMUP_MS = 500;
constexpr int CHANGE_SETTLE_MS = 300;
constexpr long long FRAME_WAIT_NS = 1000000;
constexpr std::size_t LINE_BYTES = 128;

// vpad_preload's, found at run time: it is loaded before this library.
using TraceLineFn = void (*)(const char*);
using TraceFlushFn = void (*)();
using FramesFn = long (*)();
using PadButtonNowFn = int (*)(int, int, int);

// One trace line, formatted on the stack: no allocation in the measured run.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...)
{
    static const auto traceLine = LoadedSymbol<TraceLineFn>("vpad_trace_line");
    if (traceLine == nullptr)
        return;
    char line[LINE_BYTES];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    traceLine(line);
}

void Fail(const char* why)
{
    std::fprintf(stderr, "bench: %s\n", why);
    Note("error %lld bench: %s\n", NowNs(), why);
}

struct Settings {
    long changes = 0;
    long gapLoMs = 30;
    long gapHiMs = 60;
    unsigned long seed = 1;
};
Settings settings;

void SleepNs(long long ns)
{
    timespec pause{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void RunChanges()
{
    const auto frames = LoadedSymbol<FramesFn>("vpad_frames");
    const auto setButton = LoadedSymbol<PadButtonNowFn>("vpad_pad_button_now");
    const auto flush = LoadedSymbol<TraceFlushFn>("vpad_trace_flush");
    if (frames == nullptr || setButton == nullptr || flush == nullptr) {
        Fail("vpad_preload is not loaded before this library");
        kill(getpid(), SIGTERM);
        return;
    }
    // The pads are plugged in at SDL_Init; the changes start once the loop runs.
    while (frames() == 0)
        SleepNs(FRAME_WAIT_NS);

    std::mt19937_64 random(settings.seed);
    std::uniform_int_distribution<long long> gap(settings.gapLoMs * 1000000LL, settings.gapHiMs * 1000000LL);
    SleepNs(CHANGE_WARMUP_MS * 1000000LL);
    int state = 0;
    for (long i = 0; i < settings.changes; ++i) {
        SleepNs(gap(random));
        state = !state;
        const long long at = NowNs();
        if (setButton(0, 0, state) == 0) {
            Fail("no evdev pad 0");
            break;
        }
        Note("change %lld %d\n", at, state);
    }
    SleepNs(CHANGE_SETTLE_MS * 1000000LL);
    flush();
    kill(getpid(), SIGTERM);
}

long EnvLong(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

bool Start()
{
    // Only the monitor itself makes changes, not programs it may start.
    const std::string owner = std::to_string(getpid());
    const char* first = std::getenv("BENCH_PID");
    if (first != nullptr && owner != first)
        return false;
    setenv("BENCH_PID", owner.c_str(), 1);
    settings.changes = EnvLong("BENCH_CHANGES", 0);
    settings.seed = static_cast<unsigned long>(EnvLong("BENCH_SEED", 1));
    if (const char* gaps = std::getenv("BENCH_GAP_MS"))
        std::sscanf(gaps, "%ld,%ld", &settings.gapLoMs, &settings.gapHiMs);
    if (settings.changes > 0) {
        // vpad_preload reads it at the program's first update, long after this.
        const std::string box = std::to_string(WATCH_X) + "," + std::to_string(WATCH_Y) + "," +
                                std::to_string(WATCH_SIZE) + "," + std::to_string(WATCH_SIZE);
        setenv("VPAD_WATCH", box.c_str(), 1);
        std::thread(RunChanges).detach();
    }
    return true;
}

// After every other definition here, so it runs once they are initialised.
[[maybe_unused]] const bool startedUp = Start();

}  // namespace

// The X image uploads and the round trips that follow them: when the pixels
// have been handed to, and taken by, the X server. Opaque X types: only pointers
// and sizes pass through.
extern "C" {

__attribute__((visibility("default"))) int XShmPutImage(void* display, unsigned long drawable, void* gc,
                                                        void* image, int srcX, int srcY, int dstX, int dstY,
                                                        unsigned width, unsigned height, int sendEvent)
{
    static auto next = NextSymbolIn<int (*)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int)>(
        "XShmPutImage", "libXext.so.6");
    const int result = next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
    Note("xput %lld %u %u\n", NowNs(), width, height);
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
    Note("xput %lld %u %u\n", NowNs(), width, height);
    return result;
}

__attribute__((visibility("default"))) int XSync(void* display, int discard)
{
    static auto next = NextSymbolIn<int (*)(void*, int)>("XSync", "libX11.so.6");
    const int result = next(display, discard);
    Note("xsync %lld\n", NowNs());
    return result;
}

}  // extern "C"
