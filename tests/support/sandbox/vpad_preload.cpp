// LD_PRELOAD library for the unchanged program, loaded after umockdev's own:
// plugs scripted evdev pads into a umockdev testbed before SDL enumerates
// joysticks (SDL's own Linux driver reads them, see vpad_evdev.h), replays a frame timeline and live control commands, takes
// snapshots and writes a timing trace. The interface is described in README.md
// beside this file.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <SDL.h>

#include "clock_ns.h"
#include "picture_read.h"
#include "png_writer.h"
#include "testkit_files.h"
#include "vpad_evdev.h"
#include "vpad_next.h"
#include "vpad_profile.h"
#include "vpad_recording.h"
#include "vpad_script.h"

namespace {

constexpr std::size_t TRACE_BUFFER_BYTES = 1 << 16;
constexpr std::size_t CONTROL_BUFFER_BYTES = 4096;
constexpr int MAX_PENDING = 64;
constexpr std::size_t MAX_REPLAYS = 16;  // at once; more are refused

VpadScenario scenario;
long frameCount = 0;
Uint32 delayOverride = 0;
bool delayOverridden = false;
SDL_Surface* display = nullptr;
int updateDepth = 0;    // SDL_Flip may call SDL_UpdateRects itself
long long frameNs = 0;  // when the current SDL_Delay (or SDL_Init) began: the replays' clock

// Recordings are read whole before the program runs (a FIFO's when it arrives); a replay plays one
// into a pad, each group at the first frame whose time since the replay began reaches the group's.
std::vector<Recording> recordings;
struct ActiveReplay {
    int recording = 0;
    int pad = 0;
    long long startNs = 0;
    std::size_t next = 0;  // the group that goes next
};
std::vector<ActiveReplay> replays;

FILE* trace = nullptr;
char traceBuffer[TRACE_BUFFER_BYTES];
std::atomic<long> framesBegun{0};  // read by a stacked preload's threads

// VPAD_WATCH=x,y,w,h: the box of the display whose pixels each update line hashes.
struct WatchBox {
    bool read = false;
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
};
WatchBox watch;
FILE* status = nullptr;

int controlRead = -1;
int controlWrite = -1;
char controlBuffer[CONTROL_BUFFER_BYTES];
std::size_t controlUsed = 0;

// Snapshots wait for the next frame's update, sync tokens for the next delay.
std::string pendingSnaps[MAX_PENDING];
int pendingSnapCount = 0;
std::string pendingSyncs[MAX_PENDING];
int pendingSyncCount = 0;
std::string armedSyncs[MAX_PENDING];
int armedSyncCount = 0;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...)  // NOLINT(cert-dcl50-cpp): printf-style, checked by the format attribute
{
    if (trace == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(trace, format, args);
    va_end(args);
}

[[noreturn]] void Die(const std::string& why);

const WatchBox& Watch()
{
    if (watch.read)
        return watch;
    watch.read = true;
    const char* text = std::getenv("VPAD_WATCH");
    if (text == nullptr)
        return watch;
    int* fields[] = {&watch.x, &watch.y, &watch.w, &watch.h};
    const char* at = text;
    bool good = true;
    for (int i = 0; i < 4 && good; ++i) {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        good = end != at && value >= 0 && value <= 65535 && *end == (i < 3 ? ',' : '\0');
        *fields[i] = static_cast<int>(value);
        at = end + (i < 3 ? 1 : 0);
    }
    if (!good || watch.w <= 0 || watch.h <= 0)
        Die(std::string("bad VPAD_WATCH '") + text + "'");
    watch.on = true;
    return watch;
}

// FNV-1a over the watched box's bytes as the surface holds them; 0 when nothing is watched.
unsigned long long WatchedBoxHash(const SDL_Surface* screen)
{
    const WatchBox& box = Watch();
    if (!box.on || screen == nullptr || screen->pixels == nullptr || screen->w < box.x + box.w ||
        screen->h < box.y + box.h)
        return 0;
    const int bpp = screen->format->BytesPerPixel;
    unsigned long long hash = 1469598103934665603ULL;
    for (int row = 0; row < box.h; ++row) {
        const auto* p = static_cast<const Uint8*>(screen->pixels) +
                        static_cast<std::ptrdiff_t>(box.y + row) * screen->pitch +
                        static_cast<std::ptrdiff_t>(box.x) * bpp;
        for (int i = 0; i < box.w * bpp; ++i)
            hash = (hash ^ p[i]) * 1099511628211ULL;
    }
    return hash;
}

void FlushFiles()
{
    if (trace != nullptr)
        std::fflush(trace);
    if (status != nullptr)
        std::fflush(status);
}

[[noreturn]] void Die(const std::string& why)
{
    Trace("error %lld %s\n", NowNs(), why.c_str());
    FlushFiles();
    EvdevStop();
    std::fprintf(stderr, "vpad: %s\n", why.c_str());
    _exit(VPAD_FAILURE_STATUS);
}

void PushEvent(SDL_Event& event)
{
    if (SDL_PushEvent(&event) < 0)
        Trace("error %lld SDL_PushEvent: %s\n", NowNs(), SDL_GetError());
}

void PushKey(int symbol)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = static_cast<SDLKey>(symbol);
    PushEvent(event);
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    PushEvent(event);
}

void PushQuit()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    PushEvent(event);
}

void Queue(std::string* slots, int& count, const std::string& text, const char* what)
{
    if (count == MAX_PENDING) {
        Trace("error %lld too many pending %s\n", NowNs(), what);
        return;
    }
    slots[count++] = text;
}

// A hat's SDL bits (up 1, right 2, down 4, left 8) as the two axes a kernel hat has.
void HatAxes(int bits, int& x, int& y)
{
    x = ((bits & 2) != 0 ? 1 : 0) - ((bits & 8) != 0 ? 1 : 0);
    y = ((bits & 4) != 0 ? 1 : 0) - ((bits & 1) != 0 ? 1 : 0);
}

// A FIFO's replay names a file not read yet (number -1); the timeline's were read at the start.
bool StartReplay(const VpadCommand& c, const PadProfile& pad)
{
    int index = c.number;
    if (index < 0) {
        Recording recording;
        std::string error;
        if (!ReadRecording(c.text, recording, error) || !RecordingFitsPad(recording, pad, error)) {
            Trace("error %lld replay: %s\n", NowNs(), error.c_str());
            return true;  // said above, in full
        }
        index = static_cast<int>(recordings.size());
        recordings.push_back(std::move(recording));
    }
    if (replays.size() == MAX_REPLAYS) {
        Trace("error %lld replay: more than %zu at once\n", NowNs(), MAX_REPLAYS);
        return true;
    }
    replays.push_back({index, c.pad, frameNs, 0});
    Trace("replay %lld %d start\n", frameNs, c.pad);
    return true;
}

// Each replay's groups that are due by the frame's time, one report each.
void StepReplays()
{
    for (std::size_t r = 0; r < replays.size();) {
        ActiveReplay& replay = replays[r];
        const std::vector<RecordedGroup>& groups = recordings[replay.recording].groups;
        for (; replay.next < groups.size() && groups[replay.next].offsetNs <= frameNs - replay.startNs; ++replay.next) {
            const RecordedGroup& group = groups[replay.next];
            for (const RecordedEvent& event : group.events) {
                const bool sent = event.type == EV_KEY ? EvdevKey(replay.pad, event.code, event.value)
                                                       : EvdevAbs(replay.pad, event.code, event.value);
                if (!sent)
                    Trace("error %lld replay: pad %d refused line %d of %s\n", NowNs(), replay.pad, event.line,
                          recordings[replay.recording].path.c_str());
            }
            EvdevFlush();
            Trace("replay %lld %d %d\n", frameNs, replay.pad, group.line);
        }
        if (replay.next == groups.size())
            replays.erase(replays.begin() + static_cast<long>(r));
        else
            ++r;
    }
}

bool ApplyPadCommand(const VpadCommand& c)
{
    const PadProfile* profile = EvdevPadProfile(c.pad);
    if (profile == nullptr)
        return false;
    switch (c.op) {
    case VpadOp::Button: {
        const int code = PadButtonCode(*profile, c.number);
        return code >= 0 && EvdevKey(c.pad, code, c.value);
    }
    case VpadOp::Axis: {
        const int code = PadAxisCode(*profile, c.number);
        return code >= 0 && EvdevAbs(c.pad, code, c.value);
    }
    case VpadOp::Hat: {
        const int code = PadHatCode(*profile, c.number);
        int x = 0;
        int y = 0;
        HatAxes(c.value, x, y);
        return code >= 0 && EvdevAbs(c.pad, code, x) && EvdevAbs(c.pad, code + 1, y);
    }
    case VpadOp::EvKey:
        return EvdevKey(c.pad, c.number, c.value);
    case VpadOp::EvAbs:
        return EvdevAbs(c.pad, c.number, c.value);
    case VpadOp::Unplug:
        return EvdevUnplug(c.pad);
    case VpadOp::Plug:
        return EvdevPlug(c.pad);
    case VpadOp::Replay:
        return StartReplay(c, *profile);
    default:
        return false;
    }
}

void Apply(const VpadCommand& c)
{
    if (IsVpadPadCommand(c)) {
        if (!ApplyPadCommand(c))
            Trace("error %lld pad command refused (pad %d, number %d, value %d)\n", NowNs(), c.pad, c.number, c.value);
        return;
    }
    switch (c.op) {
    case VpadOp::Quit:
        PushQuit();
        break;
    case VpadOp::Key:
        PushKey(c.number);
        break;
    case VpadOp::Snap:
        Queue(pendingSnaps, pendingSnapCount, c.text, "snaps");
        break;
    case VpadOp::Sync:
        Queue(pendingSyncs, pendingSyncCount, c.text, "syncs");
        break;
    default:
        break;
    }
}

void ApplyFrame(long frame, bool padCommands, bool otherCommands)
{
    // The timeline is sorted by frame; visit only the matching run.
    const auto first = std::lower_bound(scenario.timeline.begin(), scenario.timeline.end(), frame,
                                        [](const VpadTimed& timed, long f) { return timed.frame < f; });
    for (auto it = first; it != scenario.timeline.end() && it->frame == frame; ++it) {
        const VpadTimed& timed = *it;
        const bool pad = IsVpadPadCommand(timed.command);
        if ((pad && padCommands) || (!pad && otherCommands))
            Apply(timed.command);
    }
}

void OpenControl(const char* path)
{
    controlRead = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (controlRead < 0)
        Die(std::string("can't open VPAD_CONTROL ") + path + ": " + std::strerror(errno));
    // Our own writer keeps the FIFO from reading as end-of-file once a sender closes it.
    controlWrite = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

void ReadControl()
{
    if (controlRead < 0)
        return;
    for (;;) {
        if (controlUsed == sizeof controlBuffer) {
            Trace("error %lld control line too long, dropped\n", NowNs());
            controlUsed = 0;
        }
        const ssize_t got = read(controlRead, controlBuffer + controlUsed, sizeof controlBuffer - controlUsed);
        if (got <= 0)
            break;
        controlUsed += static_cast<std::size_t>(got);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < controlUsed; ++i) {
        if (controlBuffer[i] != '\n')
            continue;
        const std::string line(controlBuffer + start, i - start);
        start = i + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        VpadCommand command;
        std::string error;
        if (ParseVpadCommand(line, command, error))
            Apply(command);
        else
            Trace("error %lld control: %s\n", NowNs(), error.c_str());
    }
    std::memmove(controlBuffer, controlBuffer + start, controlUsed - start);
    controlUsed -= start;
}

void WriteSnap(const std::string& path)
{
    if (display == nullptr) {
        Trace("error %lld snap before a video mode: %s\n", NowNs(), path.c_str());
        return;
    }
    RgbaPicture picture;
    if (!SurfacePicture(display, picture) || !WritePng(path, picture))
        Trace("error %lld can't write snap %s\n", NowNs(), path.c_str());
}

void Setup()
{
    if (const char* path = std::getenv("VPAD_TRACE")) {
        trace = std::fopen(path, "w");
        if (trace == nullptr)
            Die(std::string("can't open VPAD_TRACE ") + path);
        std::setvbuf(trace, traceBuffer, _IOFBF, sizeof traceBuffer);
    }
    if (const char* path = std::getenv("VPAD_STATUS")) {
        status = std::fopen(path, "a");
        if (status == nullptr)
            Die(std::string("can't open VPAD_STATUS ") + path);
    }
    if (const char* text = std::getenv("VPAD_DELAY_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (*text == '\0' || *end != '\0' || ms < 0 || ms > 60000)
            Die(std::string("bad VPAD_DELAY_MS '") + text + "'");
        delayOverride = static_cast<Uint32>(ms);
        delayOverridden = true;
    }
    if (const char* path = std::getenv("VPAD_SCRIPT")) {
        std::string text;
        std::string error;
        if (!ReadFile(path, text))
            Die(std::string("can't read VPAD_SCRIPT ") + path);
        if (!ParseVpadScenario(text, scenario, error))
            Die(std::string(path) + ": " + error);
    }
    replays.reserve(MAX_REPLAYS);
    for (VpadTimed& timed : scenario.timeline) {
        if (timed.command.op != VpadOp::Replay)
            continue;
        Recording recording;
        std::string error;
        if (!ReadRecording(timed.command.text, recording, error))
            Die(error);
        timed.command.number = static_cast<int>(recordings.size());
        recordings.push_back(std::move(recording));
    }
    if (const char* path = std::getenv("VPAD_CONTROL"))
        OpenControl(path);
    // Without umockdev's preload there is no sandbox: a scenario with pads stops, one without runs
    // on the real /dev (the few-descriptors case, where the sandbox's own would count).
    std::string error;
    if ((EvdevSandboxLoaded() || !scenario.pads.empty()) && !EvdevStart(error))
        Die(error);
    Trace("pads %lld evdev %s\n", NowNs(), EvdevFolder().c_str());
    std::atexit(FlushFiles);
    std::atexit(EvdevStop);
}

std::string PadsFolder()
{
    const char* folder = std::getenv("VPAD_PADS");
    return folder != nullptr && *folder != '\0' ? folder : VPAD_PADS_DIR;
}

void PlugPads()
{
    for (const VpadPadSpec& pad : scenario.pads) {
        PadProfile profile;
        std::string error;
        if (pad.profile.empty()) {
            if (!PlainPadProfile(pad.axes, pad.buttons, pad.hats, pad.balls, pad.name, profile, error))
                Die("pad '" + pad.name + "': " + error);
        } else {
            if (!LoadPadProfile(PadsFolder(), pad.profile, profile, error))
                Die(error);
            if (!pad.name.empty())
                profile.name = pad.name;
        }
        if (!EvdevAddPad(profile, !pad.later, error))
            Die(error);
    }
    for (int index : scenario.refused)
        EvdevRefuse(index);
    for (const VpadTimed& timed : scenario.timeline) {
        std::string error;
        if (timed.command.op == VpadOp::Replay &&
            !RecordingFitsPad(recordings[timed.command.number], *EvdevPadProfile(timed.command.pad), error))
            Die(error);
    }
    // Root opens a mode 000 node all the same unless it gives up overriding file modes.
    std::string error;
    if (EvdevAnyRefused() && !EvdevDropFileOverride(error))
        Die(error);
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags)
{
    VPAD_REAL(SDL_Init);
    static bool setUp = false;
    if (!setUp) {
        setUp = true;
        Setup();
        PlugPads();
        frameNs = NowNs();
        ApplyFrame(0, true, false);
        EvdevFlush();
        StepReplays();
    }
    const int result = real(flags);
    if (result < 0)
        Trace("error %lld SDL_Init: %s\n", NowNs(), SDL_GetError());
    // Events can only be queued once SDL 1.2 is up.
    if (result >= 0)
        ApplyFrame(0, false, true);
    return result;
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    VPAD_REAL(SDL_SetVideoMode);
    SDL_Surface* surface = real(width, height, bpp, flags);
    if (surface != nullptr) {
        display = surface;
        const SDL_PixelFormat* format = surface->format;
        Trace("mode %lld %d %d %d %d %08x %08x %08x\n", NowNs(), surface->w, surface->h, format->BitsPerPixel,
              surface->pitch, format->Rmask, format->Gmask, format->Bmask);
    }
    return surface;
}

void SDL_UpdateRects(SDL_Surface* screen, int numrects, SDL_Rect* rects)
{
    VPAD_REAL(SDL_UpdateRects);
    const long long at = NowNs();
    const unsigned long long box = updateDepth == 0 && trace != nullptr ? WatchedBoxHash(screen) : 0;
    ++updateDepth;
    real(screen, numrects, rects);
    --updateDepth;
    if (updateDepth > 0)
        return;
    if (trace != nullptr) {
        const long long took = NowNs() - at;
        // One line, though a stacked preload's thread may write to the trace meanwhile.
        flockfile(trace);
        Trace("update %lld %lld %llu %d", at, took, box, numrects);
        for (int i = 0; i < numrects && rects != nullptr; ++i)
            Trace(" %d,%d,%u,%u", rects[i].x, rects[i].y, rects[i].w, rects[i].h);
        Trace("\n");
        funlockfile(trace);
    }
    for (int i = 0; i < pendingSnapCount; ++i)
        WriteSnap(pendingSnaps[i]);
    pendingSnapCount = 0;
}

int SDL_Flip(SDL_Surface* screen)
{
    VPAD_REAL(SDL_Flip);
    const long long at = NowNs();
    ++updateDepth;
    const int result = real(screen);
    --updateDepth;
    Trace("flip %lld %lld\n", at, NowNs() - at);
    return result;
}

int SDL_PollEvent(SDL_Event* event)
{
    VPAD_REAL(SDL_PollEvent);
    const int result = real(event);
    if (result != 0 && event != nullptr) {
        if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP)
            Trace("poll %lld %d %d\n", NowNs(), event->type, event->jbutton.button);
        else
            Trace("poll %lld %d\n", NowNs(), event->type);
    }
    return result;
}

void SDL_Delay(Uint32 ms)
{
    VPAD_REAL(SDL_Delay);
    ++frameCount;
    frameNs = NowNs();
    Trace("frame %ld %lld\n", frameCount, frameNs);
    framesBegun.store(frameCount);

    // Syncs asked for in the previous delay: that frame is now complete.
    if (armedSyncCount > 0) {
        for (int i = 0; i < armedSyncCount; ++i) {
            Trace("sync %lld %s\n", NowNs(), armedSyncs[i].c_str());
            if (status != nullptr)
                std::fprintf(status, "%s\n", armedSyncs[i].c_str());
        }
        armedSyncCount = 0;
        FlushFiles();
    }

    long frame = frameCount;
    if (scenario.loop > 0)
        frame = (frameCount - 1) % scenario.loop + 1;
    ApplyFrame(frame, true, true);
    ReadControl();
    EvdevFlush();
    StepReplays();

    for (int i = 0; i < pendingSyncCount && armedSyncCount < MAX_PENDING; ++i)
        armedSyncs[armedSyncCount++] = pendingSyncs[i];
    pendingSyncCount = 0;

    real(delayOverridden ? delayOverride : ms);
}

SDL_Joystick* SDL_JoystickOpen(int index)
{
    VPAD_REAL(SDL_JoystickOpen);
    SDL_Joystick* opened = real(index);
    Trace("open %lld %d %p\n", NowNs(), index, static_cast<void*>(opened));
    return opened;
}

// The calls that hand out and give back resources, traced so that tests can check their order.
void SDL_JoystickClose(SDL_Joystick* joystick)
{
    VPAD_REAL(SDL_JoystickClose);
    Trace("close %lld %p\n", NowNs(), static_cast<void*>(joystick));
    real(joystick);
}

int SDL_JoystickEventState(int state)
{
    VPAD_REAL(SDL_JoystickEventState);
    Trace("eventstate %lld %d\n", NowNs(), state);
    return real(state);
}

SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    VPAD_REAL(SDL_DisplayFormat);
    SDL_Surface* converted = real(surface);
    Trace("convert %lld %p\n", NowNs(), static_cast<void*>(converted));
    return converted;
}

void SDL_FreeSurface(SDL_Surface* surface)
{
    VPAD_REAL(SDL_FreeSurface);
    Trace("free %lld %p\n", NowNs(), static_cast<void*>(surface));
    real(surface);
}

void SDL_Quit(void)
{
    VPAD_REAL(SDL_Quit);
    Trace("quit %lld\n", NowNs());
    real();
}

// For a preload stacked on this one (the benchmark's), from any thread: a whole line added to the
// trace ("<kind> <ns> ...\n", nothing without a trace), the trace written out, and the frames begun.
__attribute__((visibility("default"))) void vpad_trace_line(const char* line)
{
    if (trace != nullptr)
        std::fputs(line, trace);
}

__attribute__((visibility("default"))) void vpad_trace_flush(void)
{
    if (trace != nullptr)
        std::fflush(trace);
}

__attribute__((visibility("default"))) long vpad_frames(void)
{
    return framesBegun.load();
}

// For the benchmark's preload: a button change sent at once, from any thread (1 done, 0 refused).
__attribute__((visibility("default"))) int vpad_pad_button_now(int pad, int button, int pressed)
{
    const PadProfile* profile = EvdevPadProfile(pad);
    const int code = profile != nullptr ? PadButtonCode(*profile, button) : -1;
    if (code < 0 || !EvdevKey(pad, code, pressed != 0 ? 1 : 0))
        return 0;
    EvdevFlush();
    return 1;
}

}  // extern "C"
