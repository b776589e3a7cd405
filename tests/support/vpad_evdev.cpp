/*
 * Plays the kernel's evdev side for a set of simulated pads. Each plugged pad has an empty file in
 * a scratch folder, and opening it yields one end of a socket pair whose other end this code
 * writes input_event records to. EvdevKey and EvdevAbs update a pad's state and queue events;
 * EvdevFlush closes each queue with a SYN_REPORT and sends it to the pad's open descriptors.
 * Descriptors are tracked in tables indexed by their number, and Ioctl answers queries from the
 * same pad state. One recursive lock guards changes to pads and clients, while the client state is
 * atomic so that reads needn't take the lock.
 */
#include "vpad_evdev.h"

#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <utility>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Input devices have major 13 and event nodes start at minor 64, so pad 3 is device 13:67.
constexpr int INPUT_MAJOR = 13;
constexpr int EVDEV_MINOR_BASE = 64;
// Major, minor and patch, one byte each: 1.0.1.
constexpr int EVDEV_VERSION = 0x010001;
// Size of the tables indexed by descriptor number; EvdevOpen turns away higher descriptors with
// EMFILE.
constexpr int MAX_FDS = 4096;
constexpr int EFFECTS_WITH_FF = 16;   // what most gamepad drivers' memless force feedback offers
constexpr int LED_BITS = LED_MAX;
constexpr int SND_BITS = SND_MAX;
constexpr int SW_BITS = SW_MAX;

// One simulated device. Its index in pads is the N of its event<N> entry and stays the same across
// unplugging and plugging.
struct Pad {
    PadProfile profile;
    bool plugged = false;
    bool refused = false;
    // One bit per key code, set while the key is down.
    unsigned long keyState[KEY_CNT / (8 * sizeof(long)) + 1] = {};
    // Current position by ABS code, after defuzzing; what EVIOCGABS reports and what the next
    // EvdevAbs is compared with.
    int value[ABS_CNT] = {};
    // Events since the last EvdevFlush, not yet stamped or sent.
    std::vector<input_event> pending;
    int grabber = -1;   // the descriptor holding EVIOCGRAB
};

// What is known of one open descriptor; its slot in clients is the descriptor number itself.
struct Client {
    int pad = -1;
    // Owned here and closed by EvdevClose; the program under test owns the other end.
    int feed = -1;   // the pad's end of the socket pair
    // Clock for this client's event times, changed by EVIOCSCLOCKID.
    clockid_t clock = CLOCK_REALTIME;
};

// Recursive: the calls made under it (close, unlink) come back through the interposed ones.
pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
std::string folder;
std::vector<Pad> pads;
Client clients[MAX_FDS];
// Read without the lock by read(): 0 no client, 1 live, 2 the device is gone.
std::atomic<unsigned char> clientState[MAX_FDS];

// Holds the lock for a scope, so that early returns release it too.
struct Locked {
    Locked() { pthread_mutex_lock(&lock); }
    ~Locked() { pthread_mutex_unlock(&lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

std::string EntryPath(int pad)
{
    return folder + "/event" + std::to_string(pad);
}

// Creates a plain empty file, there to be listed and watched; the events themselves never pass
// through it.
bool MakeEntry(int pad)
{
    const int fd = ::open(EntryPath(pad).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Bits are packed into longs as the kernel does it: with 64-bit longs, code 304 is bit 48 of word
// 4.
bool TestBit(const unsigned long* bits, int n)
{
    return (bits[n / (8 * sizeof(long))] >> (n % (8 * sizeof(long)))) & 1UL;
}

void SetBit(unsigned long* bits, int n, bool on)
{
    const unsigned long mask = 1UL << (n % (8 * sizeof(long)));
    if (on)
        bits[n / (8 * sizeof(long))] |= mask;
    else
        bits[n / (8 * sizeof(long))] &= ~mask;
}

// The kernel's input_defuzz_abs_event.
int Defuzz(int value, int old, int fuzz)
{
    // Small moves are ignored and medium ones damped. With fuzz 16 and an old value of 100, 105
    // gives 100, 110 gives (300 + 110) / 4 = 102, 125 gives (100 + 125) / 2 = 112, and 140 passes
    // unchanged.
    if (fuzz != 0) {
        if (value > old - fuzz / 2 && value < old + fuzz / 2)
            return old;
        if (value > old - fuzz && value < old + fuzz)
            return (old * 3 + value) / 4;
        if (value > old - fuzz * 2 && value < old + fuzz * 2)
            return (old + value) / 2;
    }
    return value;
}

void Stamp(input_event& event, clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    event.input_event_sec = now.tv_sec;
    event.input_event_usec = now.tv_nsec / 1000;
}

// Call with the lock held. The events are stamped anew for each client because each may have
// picked its own clock.
void SendToClients(int pad, std::vector<input_event>& events)
{
    const int grabber = pads[pad].grabber;
    for (int fd = 0; fd < MAX_FDS; ++fd) {
        // Gone clients are skipped, and while one descriptor holds the grab the others on this pad
        // get nothing.
        if (clientState[fd].load() != 1 || clients[fd].pad != pad || (grabber >= 0 && fd != grabber))
            continue;
        for (input_event& event : events)
            Stamp(event, clients[fd].clock);
        // The kernel drops what a full client buffer can't take; so does this.
        const ssize_t ignored = ::send(clients[fd].feed, events.data(), events.size() * sizeof(input_event),
                                       MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)ignored;
    }
}

void Queue(Pad& pad, int type, int code, int value)
{
    input_event event;
    // The time stays zero here; SendToClients fills it in just before sending.
    std::memset(&event, 0, sizeof event);
    event.type = static_cast<unsigned short>(type);
    event.code = static_cast<unsigned short>(code);
    event.value = value;
    pad.pending.push_back(event);
}

// Null for an unknown or unplugged pad. The pointer leads into the pads vector, so it holds only
// until another pad is added.
Pad* LivePad(int pad)
{
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || !pads[pad].plugged)
        return nullptr;
    return &pads[pad];
}

// Bits as the kernel's bits_to_user copies them: at most the caller's size, the answer the byte count.
int CopyBits(const unsigned long* bits, int maxBit, void* out, unsigned size)
{
    // Rounds the bit count up to whole longs: with 64-bit longs KEY_MAX (767) gives 12 longs, 96
    // bytes, and EV_MAX (31) gives 8 bytes.
    unsigned length = ((maxBit + 8 * sizeof(long) - 1) / (8 * sizeof(long))) * sizeof(long);
    if (length > size)
        length = size;
    std::memcpy(out, bits, length);
    return static_cast<int>(length);
}

int CopyString(const std::string& text, void* out, unsigned size)
{
    // A device without this string answers ENOENT, not an empty string.
    if (text.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The count includes the closing zero: "Pad" answers 4. A buffer that is too small gets a cut
    // string without the zero.
    unsigned length = static_cast<unsigned>(text.size()) + 1;
    if (length > size)
        length = size;
    std::memcpy(out, text.c_str(), length);
    return static_cast<int>(length);
}

// Capability bitmaps, all clear at first. The one called none stays clear and answers for LEDs,
// sounds and switches; it is as long as the key map, so the shorter maps can be copied from it.
struct Bits {
    unsigned long ev[EV_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long key[KEY_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long abs[ABS_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long rel[REL_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long msc[MSC_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long ff[FF_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long prop[INPUT_PROP_CNT / (8 * sizeof(long)) + 1] = {};
    unsigned long none[KEY_CNT / (8 * sizeof(long)) + 1] = {};
};

// Translates the profile's code lists into bitmaps. They are rebuilt for each query, so nothing
// has to be kept in step with the profile.
void Capabilities(const PadProfile& profile, Bits& bits)
{
    SetBit(bits.ev, EV_SYN, true);
    for (int type : profile.types)
        SetBit(bits.ev, type, true);
    for (int code : profile.keys)
        SetBit(bits.key, code, true);
    for (const PadAxis& axis : profile.axes)
        SetBit(bits.abs, axis.code, true);
    for (int code : profile.rel)
        SetBit(bits.rel, code, true);
    for (int code : profile.msc)
        SetBit(bits.msc, code, true);
    for (int code : profile.ff)
        SetBit(bits.ff, code, true);
    for (int code : profile.props)
        SetBit(bits.prop, code, true);
    // The lists imply their types; a description may also name a type without codes.
    const std::pair<int, bool> implied[] = {{EV_KEY, !profile.keys.empty()}, {EV_ABS, !profile.axes.empty()},
                                            {EV_REL, !profile.rel.empty()}, {EV_MSC, !profile.msc.empty()},
                                            {EV_FF, !profile.ff.empty()}};
    for (const auto& [type, present] : implied)
        if (present)
            SetBit(bits.ev, type, true);
}

// Answers EVIOCGBIT. Type 0 asks for the set of event types, the others for the codes within one
// type; a type not listed here, such as EV_REP, gets EINVAL.
int GetBits(const Pad& pad, int type, void* out, unsigned size)
{
    Bits bits;
    Capabilities(pad.profile, bits);
    switch (type) {
    case 0: return CopyBits(bits.ev, EV_MAX, out, size);
    case EV_KEY: return CopyBits(bits.key, KEY_MAX, out, size);
    case EV_REL: return CopyBits(bits.rel, REL_MAX, out, size);
    case EV_ABS: return CopyBits(bits.abs, ABS_MAX, out, size);
    case EV_MSC: return CopyBits(bits.msc, MSC_MAX, out, size);
    case EV_LED: return CopyBits(bits.none, LED_MAX, out, size);
    case EV_SND: return CopyBits(bits.none, SND_MAX, out, size);
    case EV_FF: return CopyBits(bits.ff, FF_MAX, out, size);
    case EV_SW: return CopyBits(bits.none, SW_MAX, out, size);
    default: errno = EINVAL; return -1;
    }
}

int Fail(int error)
{
    errno = error;
    return -1;
}

// Answers one evdev request with the lock held: 0 or a byte count on success, -1 with errno
// otherwise. What is left of the fixed-size requests falls through to those whose size the caller
// chooses.
int Ioctl(int fd, Pad& pad, unsigned long request, void* argument)
{
    // The request number itself carries the caller's buffer size, which limits what is copied
    // below.
    const unsigned size = _IOC_SIZE(request);
    const unsigned nr = _IOC_NR(request);
    // All evdev requests have the type letter 'E'; this also rejects terminal or socket requests
    // made on a pad.
    if (_IOC_TYPE(request) != 'E')
        return Fail(EINVAL);
    // Fixed-size requests first, as the kernel's evdev_do_ioctl has them.
    switch (request) {
    case EVIOCGVERSION:
        *static_cast<int*>(argument) = EVDEV_VERSION;
        return 0;
    case EVIOCGID: {
        input_id id;
        id.bustype = static_cast<unsigned short>(pad.profile.bustype);
        id.vendor = static_cast<unsigned short>(pad.profile.vendor);
        id.product = static_cast<unsigned short>(pad.profile.product);
        id.version = static_cast<unsigned short>(pad.profile.version);
        std::memcpy(argument, &id, sizeof id);
        return 0;
    }
    case EVIOCGREP:
    case EVIOCSREP:
        return Fail(ENOSYS);   // no EV_REP
    case EVIOCGEFFECTS:
        *static_cast<int*>(argument) = pad.profile.ff.empty() ? 0 : EFFECTS_WITH_FF;
        return 0;
    case EVIOCSFF:
        if (pad.profile.ff.empty())
            return Fail(ENOSYS);
        // The effect is accepted but not stored; the id goes back through the caller's struct, as
        // callers of EVIOCSFF expect.
        static_cast<ff_effect*>(argument)->id = 0;
        return 0;
    case EVIOCRMFF:
        return pad.profile.ff.empty() ? Fail(ENOSYS) : 0;
    case EVIOCGRAB:
        // The argument is a flag here, not an address: nonzero grabs, zero releases.
        if (reinterpret_cast<intptr_t>(argument) != 0) {
            // A second grab fails even from the descriptor that already holds it.
            if (pad.grabber >= 0)
                return Fail(EBUSY);
            pad.grabber = fd;
        } else {
            // Only the holder can release the grab.
            if (pad.grabber != fd)
                return Fail(EINVAL);
            pad.grabber = -1;
        }
        return 0;
    case EVIOCREVOKE:
        if (reinterpret_cast<intptr_t>(argument) != 0)
            return Fail(EINVAL);
        // Marks just this descriptor as gone, so its later reads and ioctls get ENODEV while other
        // clients of the pad carry on.
        clientState[fd].store(2);
        return 0;
    case EVIOCSCLOCKID: {
        const int clock = *static_cast<int*>(argument);
        if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC && clock != CLOCK_BOOTTIME)
            return Fail(EINVAL);
        // Takes effect from the next report sent; records already in the socket keep their old
        // times.
        clients[fd].clock = clock;
        return 0;
    }
    default:
        break;
    }
    // These requests can't be matched whole, because the buffer size is part of the number;
    // direction and command number are compared instead.
    if (_IOC_DIR(request) == _IOC_READ) {
        switch (nr) {
        case _IOC_NR(EVIOCGNAME(0)): return CopyString(pad.profile.name, argument, size);
        case _IOC_NR(EVIOCGPHYS(0)): return CopyString(pad.profile.phys, argument, size);
        case _IOC_NR(EVIOCGUNIQ(0)): return CopyString(pad.profile.uniq, argument, size);
        case _IOC_NR(EVIOCGPROP(0)): {
            Bits bits;
            Capabilities(pad.profile, bits);
            return CopyBits(bits.prop, INPUT_PROP_MAX, argument, size);
        }
        case _IOC_NR(EVIOCGKEY(0)): return CopyBits(pad.keyState, KEY_MAX, argument, size);
        case _IOC_NR(EVIOCGLED(0)):
        case _IOC_NR(EVIOCGSND(0)):
        case _IOC_NR(EVIOCGSW(0)): {
            const Bits bits;
            const int maxBit = nr == _IOC_NR(EVIOCGLED(0)) ? LED_BITS : nr == _IOC_NR(EVIOCGSND(0)) ? SND_BITS : SW_BITS;
            return CopyBits(bits.none, maxBit, argument, size);
        }
        default: break;
        }
        // EVIOCGBIT takes 32 command numbers from 0x20, the low five bits being the event type:
        // 0x21 asks for EV_KEY.
        if ((nr & ~EV_MAX) == _IOC_NR(EVIOCGBIT(0, 0)))
            return GetBits(pad, static_cast<int>(nr & EV_MAX), argument, size);
        // EVIOCGABS takes 64 command numbers from 0x40, the low six bits being the axis: 0x50 is
        // code 16, ABS_HAT0X.
        if ((nr & ~ABS_MAX) == _IOC_NR(EVIOCGABS(0))) {
            if (pad.profile.axes.empty())
                return Fail(EINVAL);
            const int code = static_cast<int>(nr & ABS_MAX);
            input_absinfo info;
            std::memset(&info, 0, sizeof info);
            // An axis the pad lacks still succeeds, with all fields zero, as long as the pad has
            // some axis.
            if (const PadAxis* axis = PadAxisInfo(pad.profile, code)) {
                info.value = pad.value[code];
                info.minimum = axis->minimum;
                info.maximum = axis->maximum;
                info.fuzz = axis->fuzz;
                info.flat = axis->flat;
                info.resolution = axis->resolution;
            }
            // A caller with a shorter input_absinfo gets only the leading fields it has room for.
            std::memcpy(argument, &info, size < sizeof info ? size : sizeof info);
            return 0;
        }
    }
    if (_IOC_DIR(request) == _IOC_WRITE && (nr & ~ABS_MAX) == _IOC_NR(EVIOCSABS(0))) {
        const int code = static_cast<int>(nr & ABS_MAX);
        // The result points into pad.profile, which isn't const here, so the axis can be changed
        // in place.
        auto* axis = const_cast<PadAxis*>(PadAxisInfo(pad.profile, code));
        if (axis == nullptr)
            return Fail(EINVAL);
        input_absinfo info;
        std::memcpy(&info, argument, size < sizeof info ? size : sizeof info);
        axis->minimum = info.minimum;
        axis->maximum = info.maximum;
        axis->fuzz = info.fuzz;
        axis->flat = info.flat;
        axis->resolution = info.resolution;
        // Moves the stored position without queuing an event; later EvdevAbs calls are compared
        // with it.
        pad.value[code] = info.value;
        return 0;
    }
    return Fail(EINVAL);
}

}  // namespace

// Can run before or after pads are added: entries for pads already plugged are made here, those
// for later ones by EvdevAddPad or EvdevPlug.
bool EvdevStart(std::string& error)
{
    const char* parent = std::getenv("VPAD_INPUT_PARENT");
    // An empty variable counts as unset, so the choice moves on to the next one.
    if (parent == nullptr || *parent == '\0')
        parent = std::getenv("TMPDIR");
    std::string pattern = std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/vpad-input-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable copy with a closing zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        error = "can't make the input folder " + pattern + ": " + std::strerror(errno);
        return false;
    }
    Locked held;
    folder = name.data();
    for (int pad = 0; pad < static_cast<int>(pads.size()); ++pad)
        if (pads[pad].plugged && !MakeEntry(pad)) {
            error = "can't make " + EntryPath(pad);
            return false;
        }
    return true;
}

// Without a folder this does nothing, so calling it twice does no harm. It tries to unlink every
// pad's entry, since rmdir succeeds only on an empty folder; for an unplugged pad the unlink
// simply fails.
void EvdevStop()
{
    Locked held;
    if (folder.empty())
        return;
    for (int pad = 0; pad < static_cast<int>(pads.size()); ++pad)
        ::unlink(EntryPath(pad).c_str());
    ::rmdir(folder.c_str());
    // With the folder name empty, EvdevRedirect stops rewriting paths.
    folder.clear();
}

const std::string& EvdevFolder()
{
    return folder;
}

bool EvdevAddPad(const PadProfile& profile, bool plugged, std::string& error)
{
    Locked held;
    pads.emplace_back();
    Pad& pad = pads.back();
    pad.profile = profile;
    // Axes start at their resting position, so the first EvdevAbs to that same value sends
    // nothing.
    for (const PadAxis& axis : profile.axes)
        pad.value[axis.code] = axis.rest;
    pad.plugged = plugged;
    // Before EvdevStart there is no folder to put an entry in; EvdevStart makes it then.
    if (plugged && !folder.empty() && !MakeEntry(static_cast<int>(pads.size()) - 1)) {
        error = "can't make " + EntryPath(static_cast<int>(pads.size()) - 1);
        return false;
    }
    return true;
}

const PadProfile* EvdevPadProfile(int pad)
{
    Locked held;
    return pad >= 0 && pad < static_cast<int>(pads.size()) ? &pads[pad].profile : nullptr;
}

void EvdevRefuse(int pad)
{
    Locked held;
    if (pad >= 0 && pad < static_cast<int>(pads.size()))
        pads[pad].refused = true;
}

// The pad comes back with all keys up and axes at rest. Descriptors opened before the unplug stay
// gone: a program must open the entry again.
bool EvdevPlug(int pad)
{
    Locked held;
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || pads[pad].plugged)
        return false;
    Pad& p = pads[pad];
    p.plugged = true;
    std::memset(p.keyState, 0, sizeof p.keyState);
    for (const PadAxis& axis : p.profile.axes)
        p.value[axis.code] = axis.rest;
    return MakeEntry(pad);
}

bool EvdevUnplug(int pad)
{
    Locked held;
    Pad* p = LivePad(pad);
    if (p == nullptr)
        return false;
    // Readers find the device gone (ENODEV) before they could read the key releases the kernel
    // queues at a disconnect, so none are sent.
    p->plugged = false;
    // Changes not flushed before the unplug are lost.
    p->pending.clear();
    p->grabber = -1;
    for (int fd = 0; fd < MAX_FDS; ++fd) {
        if (clientState[fd].load() == 0 || clients[fd].pad != pad)
            continue;
        // The state is set before the shutdown. A reader blocked in the socket is woken by the
        // shutdown, and its next read then finds the device gone.
        clientState[fd].store(2);
        ::shutdown(clients[fd].feed, SHUT_RDWR);
    }
    ::unlink(EntryPath(pad).c_str());
    return true;
}

// Values are evdev's: 0 release, 1 press, 2 autorepeat.
bool EvdevKey(int pad, int code, int value)
{
    Locked held;
    Pad* p = LivePad(pad);
    if (p == nullptr || code < 0 || code > KEY_MAX || !PadHasKey(p->profile, code) || value < 0 || value > 2)
        return false;
    // Pressing a key that is down, or releasing one that is up, succeeds but queues nothing. A
    // repeat is always queued and leaves the key state alone.
    if (value != 2 && TestBit(p->keyState, code) == (value != 0))
        return true;
    if (value != 2)
        SetBit(p->keyState, code, value != 0);
    Queue(*p, EV_KEY, code, value);
    return true;
}

bool EvdevAbs(int pad, int code, int value)
{
    Locked held;
    Pad* p = LivePad(pad);
    if (p == nullptr || code < 0 || code > ABS_MAX)
        return false;
    const PadAxis* axis = PadAxisInfo(p->profile, code);
    if (axis == nullptr)
        return false;
    // The result is not held to the axis's minimum and maximum: a value outside them goes out as
    // it is.
    const int given = Defuzz(value, p->value[code], axis->fuzz);
    if (given == p->value[code])
        return true;
    p->value[code] = given;
    Queue(*p, EV_ABS, code, given);
    return true;
}

// Changes made between two flushes share one report. The queue is emptied even if nobody has the
// pad open, so a later client doesn't get old events.
void EvdevFlush()
{
    Locked held;
    for (int pad = 0; pad < static_cast<int>(pads.size()); ++pad) {
        Pad& p = pads[pad];
        if (p.pending.empty())
            continue;
        Queue(p, EV_SYN, SYN_REPORT, 0);
        SendToClients(pad, p.pending);
        p.pending.clear();
    }
}

bool EvdevRedirect(const char* path, std::string& redirected)
{
    constexpr char PREFIX[] = "/dev/input";
    constexpr std::size_t LENGTH = sizeof PREFIX - 1;
    // The prefix must end at a path boundary: "/dev/input" and "/dev/input/event3" match,
    // "/dev/inputs" doesn't.
    if (path == nullptr || std::strncmp(path, PREFIX, LENGTH) != 0 || (path[LENGTH] != '\0' && path[LENGTH] != '/'))
        return false;
    Locked held;
    if (folder.empty())
        return false;
    // The rest of the path keeps its slash: "/dev/input/event3" becomes the folder plus "/event3".
    redirected = folder + (path + LENGTH);
    return true;
}

int EvdevEntryPad(const char* path)
{
    constexpr char PREFIX[] = "/dev/input/event";
    constexpr std::size_t LENGTH = sizeof PREFIX - 1;
    // Asking for a digit first keeps strtol from accepting a sign or spaces.
    if (path == nullptr || std::strncmp(path, PREFIX, LENGTH) != 0 || path[LENGTH] < '0' || path[LENGTH] > '9')
        return -1;
    char* end = nullptr;
    const long pad = std::strtol(path + LENGTH, &end, 10);
    // Anything after the number rules the path out: "event3" is pad 3, "event3x" is none.
    if (*end != '\0')
        return -1;
    Locked held;
    // A number too big for long comes back from strtol as LONG_MAX and fails this range check.
    if (folder.empty() || pad >= static_cast<long>(pads.size()) || !pads[pad].plugged)
        return -1;
    return static_cast<int>(pad);
}

// The caller gets ends[0] and reads from it; ends[1] stays here as the feed. The lock is held
// throughout, so the pad can't be unplugged halfway.
int EvdevOpen(int pad, int flags)
{
    Locked held;
    if (LivePad(pad) == nullptr)
        return Fail(ENOENT);
    // A refused pad's node is not readable by the user, as a pad is without the input group.
    if (pads[pad].refused)
        return Fail(EACCES);
    int ends[2];
    int type = SOCK_STREAM;
    if ((flags & O_CLOEXEC) != 0)
        type |= SOCK_CLOEXEC;
    if (::socketpair(AF_UNIX, type, 0, ends) < 0)
        return -1;
    // The descriptor is used as a table index, so one beyond the tables can't be served.
    if (ends[0] >= MAX_FDS) {
        ::close(ends[0]);
        ::close(ends[1]);
        return Fail(EMFILE);
    }
    // Only the program's end needs this flag; sends from here pass MSG_DONTWAIT each time.
    if ((flags & O_NONBLOCK) != 0)
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    // The record is complete before the state turns live, as the state is what other calls check
    // first.
    clients[ends[0]] = Client{pad, ends[1], CLOCK_REALTIME};
    clientState[ends[0]].store(1);
    return ends[0];
}

// True for gone clients as well, so that they go on getting ENODEV and are still cleaned up on
// close.
bool EvdevIsClient(int fd)
{
    return fd >= 0 && fd < MAX_FDS && clientState[fd].load() != 0;
}

bool EvdevClientGone(int fd)
{
    return fd >= 0 && fd < MAX_FDS && clientState[fd].load() == 2;
}

// Call only for a descriptor that EvdevIsClient accepts: it indexes the tables unchecked.
int EvdevIoctl(int fd, unsigned long request, void* argument)
{
    Locked held;
    if (clientState[fd].load() == 2)
        return Fail(ENODEV);
    return Ioctl(fd, pads[clients[fd].pad], request, argument);
}

// Closes only the pad's end and forgets the client; closing fd itself is left to the caller.
void EvdevClose(int fd)
{
    Locked held;
    if (!EvdevIsClient(fd))
        return;
    Pad& pad = pads[clients[fd].pad];
    // A grab ends with its descriptor, or the other clients would get no more events.
    if (pad.grabber == fd)
        pad.grabber = -1;
    ::close(clients[fd].feed);
    clients[fd] = Client{};
    clientState[fd].store(0);
}

unsigned long EvdevDeviceNumber(int pad)
{
    return makedev(INPUT_MAJOR, EVDEV_MINOR_BASE + pad);
}

int EvdevClientPad(int fd)
{
    Locked held;
    // Still names the pad after an unplug, until the descriptor is closed.
    return EvdevIsClient(fd) ? clients[fd].pad : -1;
}
