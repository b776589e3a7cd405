/*
 * Plays the kernel's evdev devices for virtual pads in a umockdev testbed, answering a client's
 * ioctls and reads from state held in this process. Input calls change a pad's state and gather
 * events in its pending list; a flush ends that list with a SYN_REPORT and copies it to the queues
 * of the clients entitled to it, from which reads take whole records. Pads may be added before the
 * testbed starts, and the start then plugs those marked as plugged. An unplug marks the pad's
 * clients gone for good, and a new plug takes new device and node numbers.
 */
#include "vpad_evdev.h"

#include <link.h>
#include <linux/capability.h>
#include <linux/input.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "vpad_caps.h"
#include "vpad_sysfs.h"

namespace {

constexpr int EVDEV_VERSION = 0x010001;
constexpr int EFFECTS_WITH_FF = 16;  // what most gamepad drivers' memless force feedback offers
// Classic SDL 1.2 scans event0..event31 only.
constexpr int MAX_NODES = 32;
// What a client may have unread: about what a socket's buffer held when the kit's pads were
// socket pairs, far beyond the kernel's 64 or so, so that no test meets the kit's limit first.
constexpr std::size_t CLIENT_QUEUE_RECORDS = 8192;

// A pad's index in `pads` is its identity: callers pass it, the signal handlers get it as user
// data and Client::pad stores it. Entries are therefore appended and not removed, even when the
// pad is unplugged.
struct Pad {
    PadProfile profile;
    // Before the testbed exists, true means "plug this one at the start"; after that, it means the
    // devices are there.
    bool plugged = false;
    bool refused = false;
    int serial = -1;  // the input device number of the current plug
    int node = -1;    // its event node number
    // The state as EvdevKey last set it, which EVIOCGKEY reports at once, even before a flush has
    // sent the matching event.
    unsigned long keyState[KEY_CNT / VPAD_LONG_BITS + 1] = {};
    int value[ABS_CNT] = {};
    // Events since the last flush. They carry no time yet, because each client may have chosen its
    // own clock.
    std::vector<input_event> pending;
    // While this is set, other clients of the pad get no events; null means that all its live
    // clients do.
    UMockdevIoctlClient* grabber = nullptr;
    // Made once in EvdevAddPad and attached anew to the node of each plug.
    UMockdevIoctlBase* handler = nullptr;
};

// One open descriptor of a node, as the kernel's struct evdev_client.
struct Client {
    // Holds a reference taken in OnClientConnected and given back in ForgetClosedClients.
    UMockdevIoctlClient* client = nullptr;
    int pad = -1;
    bool gone = false;  // unplugged or revoked: ENODEV
    clockid_t clock = CLOCK_REALTIME;
    std::deque<input_event> queue;
};

// The handlers run on the testbed's own thread, the rest on the program's: one lock for all.
pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
UMockdevTestbed* testbed = nullptr;
std::string folder;
std::vector<Pad> pads;
std::vector<Client> clients;
int nextSerial = 0;
// umockdev 0.17 can't make a node again at a removed node's path, so numbers are never reused.
int nextNode = 0;

struct Locked {
    Locked() { pthread_mutex_lock(&lock); }
    ~Locked() { pthread_mutex_unlock(&lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// The kernel's input_defuzz_abs_event.
int Defuzz(int value, int old, int fuzz)
{
    // With fuzz 16 and old 100: 105 is within 8 and stays 100; 112 is within 16 and gives (300 +
    // 112) / 4 = 103; 125 is within 32 and gives (100 + 125) / 2 = 112; 140 passes unchanged.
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

// The pointer leads into `clients`, so it is good only while the lock is held and no client is
// added or erased.
Client* FindClient(const UMockdevIoctlClient* client)
{
    for (Client& c : clients)
        if (c.client == client)
            return &c;
    return nullptr;
}

void Stamp(input_event& event, clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    event.input_event_sec = now.tv_sec;
    event.input_event_usec = now.tv_nsec / 1000;
}

void SendToClients(int pad, std::vector<input_event>& events)
{
    UMockdevIoctlClient* grabber = pads[pad].grabber;
    for (Client& c : clients) {
        if (c.gone || c.pad != pad || (grabber != nullptr && c.client != grabber))
            continue;
        // A report that doesn't fit is dropped whole (the kit's pads never send SYN_DROPPED).
        if (c.queue.size() + events.size() > CLIENT_QUEUE_RECORDS)
            continue;
        // The events are stamped afresh for each client, overwriting the stamps of the one before;
        // the queue keeps its own copy.
        for (input_event& event : events) {
            Stamp(event, c.clock);
            c.queue.push_back(event);
        }
    }
}

void Queue(Pad& pad, int type, int code, int value)
{
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.type = static_cast<unsigned short>(type);
    event.code = static_cast<unsigned short>(code);
    event.value = value;
    pad.pending.push_back(event);
}

// Null for an index out of range and for an unplugged pad alike. The pointer leads into `pads`, so
// use it under the lock.
Pad* LivePad(int pad)
{
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || !pads[pad].plugged)
        return nullptr;
    return &pads[pad];
}

// Bits as the kernel's bits_to_user copies them: at most the caller's size, the answer the byte count.
int CopyBits(const unsigned long* bits, int maxBit, void* out, unsigned size)
{
    // Rounds up to whole longs. With 64-bit longs, KEY_MAX (767) gives (767 + 63) / 64 = 12 longs,
    // or 96 bytes, and EV_MAX (31) gives one long, or 8 bytes.
    unsigned length = ((maxBit + VPAD_LONG_BITS - 1) / VPAD_LONG_BITS) * sizeof(long);
    if (length > size)
        length = size;
    std::memcpy(out, bits, length);
    return static_cast<int>(length);
}

int CopyString(const std::string& text, void* out, unsigned size)
{
    if (text.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The terminating null counts, so a three-letter name answers 4. A smaller buffer gets just
    // the first `size` bytes, without the null.
    unsigned length = static_cast<unsigned>(text.size()) + 1;
    if (length > size)
        length = size;
    std::memcpy(out, text.c_str(), length);
    return static_cast<int>(length);
}

int GetBits(const Pad& pad, int type, void* out, unsigned size)
{
    PadBits bits;
    PadCapabilities(pad.profile, bits);
    switch (type) {
    // Type 0 asks for the event types themselves, not for the codes of EV_SYN.
    case 0:
        return CopyBits(bits.ev, EV_MAX, out, size);
    case EV_KEY:
        return CopyBits(bits.key, KEY_MAX, out, size);
    case EV_REL:
        return CopyBits(bits.rel, REL_MAX, out, size);
    case EV_ABS:
        return CopyBits(bits.abs, ABS_MAX, out, size);
    case EV_MSC:
        return CopyBits(bits.msc, MSC_MAX, out, size);
    // Profiles have no lists for LEDs, sounds and switches, so these types succeed with all bits
    // clear instead of failing as an unknown type does. `none` has the size of the key array, the
    // largest, so it covers them.
    case EV_LED:
        return CopyBits(bits.none, LED_MAX, out, size);
    case EV_SND:
        return CopyBits(bits.none, SND_MAX, out, size);
    case EV_FF:
        return CopyBits(bits.ff, FF_MAX, out, size);
    case EV_SW:
        return CopyBits(bits.none, SW_MAX, out, size);
    default:
        errno = EINVAL;
        return -1;
    }
}

int Fail(int error)
{
    errno = error;
    return -1;
}

// The kernel's evdev_do_ioctl. `argument` is the caller's value for EVIOCGRAB and EVIOCREVOKE,
// else a copy of the memory it points to (the request's size), written back on success.
int Ioctl(Client& client, Pad& pad, unsigned long request, void* argument, unsigned long value)
{
    const unsigned size = _IOC_SIZE(request);
    const unsigned nr = _IOC_NR(request);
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
        return Fail(ENOSYS);  // no EV_REP
    case EVIOCGEFFECTS:
        *static_cast<int*>(argument) = pad.profile.ff.empty() ? 0 : EFFECTS_WITH_FF;
        return 0;
    case EVIOCSFF:
        if (pad.profile.ff.empty())
            return Fail(ENOSYS);
        // The changed copy goes back to the caller, which reads 0 as the effect's id. No effect is
        // stored, so each upload gets the same id.
        static_cast<ff_effect*>(argument)->id = 0;
        return 0;
    case EVIOCRMFF:
        return pad.profile.ff.empty() ? Fail(ENOSYS) : 0;
    case EVIOCGRAB:
        // A non-zero value takes the grab and zero gives it up. A second grab fails with EBUSY
        // even for the client that holds it, and only the holder can release it.
        if (value != 0) {
            if (pad.grabber != nullptr)
                return Fail(EBUSY);
            pad.grabber = client.client;
        } else {
            if (pad.grabber != client.client)
                return Fail(EINVAL);
            pad.grabber = nullptr;
        }
        return 0;
    case EVIOCREVOKE:
        if (value != 0)
            return Fail(EINVAL);
        // Nothing sets this back, so the descriptor stays dead, through a later plug too; the
        // program has to open a node again.
        client.gone = true;
        client.queue.clear();
        if (pad.grabber == client.client)
            pad.grabber = nullptr;
        return 0;
    case EVIOCSCLOCKID: {
        const int clock = *static_cast<int*>(argument);
        if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC && clock != CLOCK_BOOTTIME)
            return Fail(EINVAL);
        client.clock = clock;
        return 0;
    }
    default:
        break;
    }
    // These requests carry the length of the caller's buffer in their own number, so a switch on
    // the whole request can't match them. Direction and command number are compared instead, which
    // is why the macros below can take a length of 0.
    if (_IOC_DIR(request) == _IOC_READ) {
        switch (nr) {
        case _IOC_NR(EVIOCGNAME(0)):
            return CopyString(pad.profile.name, argument, size);
        case _IOC_NR(EVIOCGPHYS(0)):
            return CopyString(pad.profile.phys, argument, size);
        case _IOC_NR(EVIOCGUNIQ(0)):
            return CopyString(pad.profile.uniq, argument, size);
        case _IOC_NR(EVIOCGPROP(0)): {
            PadBits bits;
            PadCapabilities(pad.profile, bits);
            return CopyBits(bits.prop, INPUT_PROP_MAX, argument, size);
        }
        case _IOC_NR(EVIOCGKEY(0)):
            return CopyBits(pad.keyState, KEY_MAX, argument, size);
        case _IOC_NR(EVIOCGLED(0)):
        case _IOC_NR(EVIOCGSND(0)):
        case _IOC_NR(EVIOCGSW(0)): {
            const PadBits bits;
            const int maxBit = nr == _IOC_NR(EVIOCGLED(0)) ? LED_MAX : nr == _IOC_NR(EVIOCGSND(0)) ? SND_MAX : SW_MAX;
            return CopyBits(bits.none, maxBit, argument, size);
        }
        default:
            break;
        }
        // EVIOCGBIT numbers are 0x20 plus the event type, and EV_MAX (0x1f) masks the type's bits:
        // 0x23 leaves 0x20 as the base and 3, EV_ABS, as the type.
        if ((nr & ~EV_MAX) == _IOC_NR(EVIOCGBIT(0, 0)))
            return GetBits(pad, static_cast<int>(nr & EV_MAX), argument, size);
        // The same split with ABS_MAX (0x3f): 0x41 is base 0x40 and axis 1, ABS_Y.
        if ((nr & ~ABS_MAX) == _IOC_NR(EVIOCGABS(0))) {
            if (pad.profile.axes.empty())
                return Fail(EINVAL);
            const int code = static_cast<int>(nr & ABS_MAX);
            input_absinfo info;
            std::memset(&info, 0, sizeof info);
            // On a pad that has axes, asking for one it lacks succeeds with all fields zero; a pad
            // without axes has already answered EINVAL.
            if (const PadAxis* axis = PadAxisInfo(pad.profile, code)) {
                info.value = pad.value[code];
                info.minimum = axis->minimum;
                info.maximum = axis->maximum;
                info.fuzz = axis->fuzz;
                info.flat = axis->flat;
                info.resolution = axis->resolution;
            }
            std::memcpy(argument, &info, size < sizeof info ? size : sizeof info);
            return 0;
        }
    }
    if (_IOC_DIR(request) == _IOC_WRITE && (nr & ~ABS_MAX) == _IOC_NR(EVIOCSABS(0))) {
        const int code = static_cast<int>(nr & ABS_MAX);
        // The new limits go into the pad's own profile, so every client sees them, EvdevAbs uses
        // the new fuzz, and a replug keeps them.
        auto* axis = const_cast<PadAxis*>(PadAxisInfo(pad.profile, code));
        if (axis == nullptr)
            return Fail(EINVAL);
        input_absinfo info;
        std::memset(&info, 0, sizeof info);
        // A request with a shorter struct fills just the leading fields; the memset has left the
        // others zero.
        std::memcpy(&info, argument, size < sizeof info ? size : sizeof info);
        axis->minimum = info.minimum;
        axis->maximum = info.maximum;
        axis->fuzz = info.fuzz;
        axis->flat = info.flat;
        axis->resolution = info.resolution;
        // Set directly, without an event: clients learn the new value by asking for it, and the
        // next EvdevAbs is defuzzed against it.
        pad.value[code] = info.value;
        return 0;
    }
    return Fail(EINVAL);
}

// Forgets the clients umockdev has seen close (it tells no one, so each flush asks).
void ForgetClosedClients()
{
    for (auto it = clients.begin(); it != clients.end();) {
        if (umockdev_ioctl_client_get_connected(it->client)) {
            ++it;
            continue;
        }
        // A grab must end with its client, or the pad's other clients would go on getting no
        // events.
        if (it->pad >= 0 && pads[it->pad].grabber == it->client)
            pads[it->pad].grabber = nullptr;
        g_object_unref(it->client);
        it = clients.erase(it);
    }
}

void OnClientConnected(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client, gpointer data)
{
    Locked held;
    Client c;
    c.client = client;
    c.pad = static_cast<int>(reinterpret_cast<intptr_t>(data));
    // Opened after an unplug (the node was still there): a device already gone.
    c.gone = !pads[c.pad].plugged;
    clients.push_back(c);
    // The reference keeps the object alive until ForgetClosedClients drops it. While it is in the
    // list, no new client can come to lie at its address and be mistaken for it in FindClient.
    g_object_ref(client);
}

gboolean OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client, gpointer /*data*/)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const unsigned size = _IOC_SIZE(request);
    // These two take a value, not memory.
    const bool byValue = request == EVIOCGRAB || request == EVIOCREVOKE;
    UMockdevIoctlData* memory = nullptr;
    if (!byValue && size > 0) {
        GError* error = nullptr;
        memory = umockdev_ioctl_data_resolve(arg, 0, size, &error);
        if (memory == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
    }
    // Ioctl works on this copy, so a request that fails leaves the caller's memory as it was.
    std::vector<unsigned char> copy(size);
    if (memory != nullptr)
        std::memcpy(copy.data(), memory->data, size);
    unsigned long value = 0;
    // For these two the argument word itself is the value, so it is read from `arg` without
    // following it as a pointer.
    if (byValue)
        std::memcpy(&value, arg->data, sizeof value);

    int result;
    int error = 0;
    {
        Locked held;
        Client* c = FindClient(client);
        if (c == nullptr || c->gone) {
            result = Fail(ENODEV);
        } else {
            errno = 0;
            result = Ioctl(*c, pads[c->pad], request, copy.data(), value);
        }
        // Read inside the block, before the unlock and the GLib calls below can change errno.
        error = result < 0 ? errno : 0;
    }
    // Writes back the whole buffer even when Ioctl filled less of it; the rest holds the caller's
    // own bytes, copied in above.
    if (result >= 0 && memory != nullptr)
        umockdev_ioctl_data_update(memory, 0, copy.data(), static_cast<gint>(size));
    if (memory != nullptr)
        g_object_unref(memory);
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

// The kernel's evdev_read, for a non-blocking reader: whole records only.
gboolean OnRead(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client, gpointer /*data*/)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto count = static_cast<std::size_t>(arg->data_len);
    std::vector<input_event> out;
    int error = 0;
    {
        Locked held;
        Client* c = FindClient(client);
        // A buffer too small for one record is EINVAL even on a device that is gone. An empty
        // queue is EAGAIN and not a read of 0 bytes, which a reader would take for the end of the
        // file.
        if (count < sizeof(input_event))
            error = EINVAL;
        else if (c == nullptr || c->gone)
            error = ENODEV;
        else if (c->queue.empty())
            error = EAGAIN;
        else
            while (!c->queue.empty() && (out.size() + 1) * sizeof(input_event) <= count) {
                // With 24-byte records, a read of 100 bytes takes at most 4 of them (96 bytes);
                // later ones stay queued for the next read.
                out.push_back(c->queue.front());
                c->queue.pop_front();
            }
    }
    if (error != 0) {
        umockdev_ioctl_client_complete(client, -1, error);
        return TRUE;
    }
    const gint bytes = static_cast<gint>(out.size() * sizeof(input_event));
    umockdev_ioctl_data_update(arg, 0, reinterpret_cast<guint8*>(out.data()), bytes);
    umockdev_ioctl_client_complete(client, bytes, 0);
    return TRUE;
}

std::string SysPath(const std::string& devicePath)
{
    return "/sys" + devicePath;
}

std::string NodeFile(int pad)
{
    // EvdevNode takes the lock that the caller already holds, which works because the mutex is
    // recursive.
    return folder + EvdevNode(pad);
}

// Records, the handler and the "add" uevents, parent first as the kernel sends them.
bool PlugNow(int index, std::string& error)
{
    // The caller holds the lock. That also keeps a client that connects early waiting in
    // OnClientConnected until `plugged` is set; it would otherwise be recorded as gone.
    Pad& pad = pads[index];
    if (nextNode >= MAX_NODES) {
        error = "no event node left (event0..event31, one per plug)";
        return false;
    }
    // Both numbers are used up even when a later step fails, so a failed plug also counts towards
    // the MAX_NODES nodes.
    pad.serial = nextSerial++;
    pad.node = nextNode++;
    GError* failure = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, PadUdevRecord(pad.profile, pad.serial, pad.node).c_str(),
                                          &failure)) {
        error = std::string("can't add the pad's devices: ") + failure->message;
        g_clear_error(&failure);
        return false;
    }
    if (!umockdev_testbed_attach_ioctl(testbed, EvdevNode(index).c_str(), pad.handler, &failure)) {
        error = std::string("can't serve ") + EvdevNode(index) + ": " + failure->message;
        g_clear_error(&failure);
        return false;
    }
    // Done before the uevents, so that a program that opens the node on "add" already finds it
    // closed to it.
    if (pad.refused && ::chmod(NodeFile(index).c_str(), 0) != 0) {
        error = "can't refuse " + EvdevNode(index) + ": " + std::strerror(errno);
        return false;
    }
    pad.plugged = true;
    umockdev_testbed_uevent(testbed, SysPath(PadInputPath(pad.serial)).c_str(), "add");
    umockdev_testbed_uevent(testbed, SysPath(PadEventPath(pad.serial, pad.node)).c_str(), "add");
    return true;
}

}  // namespace

bool EvdevSandboxLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libumockdev-preload") != nullptr)
                *static_cast<bool*>(data) = true;
            // Zero tells dl_iterate_phdr to go on to the next loaded object.
            return 0;
        },
        &found);
    return found;
}

bool EvdevStart(std::string& error)
{
    if (!EvdevSandboxLoaded()) {
        error = "umockdev's preload (libumockdev-preload.so.0) must come first in LD_PRELOAD";
        return false;
    }
    Locked held;
    testbed = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    folder = root;
    g_free(root);
    // Here `plugged` is still the wish recorded by EvdevAddPad. The first pad that fails ends the
    // start, with the testbed left in place for EvdevStop to take down.
    for (int pad = 0; pad < static_cast<int>(pads.size()); ++pad)
        if (pads[pad].plugged && !PlugNow(pad, error))
            return false;
    return true;
}

void EvdevStop()
{
    Locked held;
    if (testbed == nullptr)
        return;
    // Finalizing the testbed removes its folder.
    g_object_unref(testbed);
    // Null makes a second stop do nothing and EvdevPlug and EvdevUnplug answer false. The pads
    // stay listed with their `plugged` flags, so another EvdevStart would plug them again under
    // new numbers.
    testbed = nullptr;
    folder.clear();
}

const std::string& EvdevFolder()
{
    return folder;
}

std::string EvdevNode(int pad)
{
    Locked held;
    // A negative node means the pad has not been plugged yet. After an unplug the name of its last
    // node is still returned.
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || pads[pad].node < 0)
        return "";
    return "/dev/input/event" + std::to_string(pads[pad].node);
}

std::string EvdevInputIdProperties(const PadProfile& profile)
{
    return InputIdProperties(profile);
}

bool EvdevAddPad(const PadProfile& profile, bool plugged, std::string& error)
{
    Locked held;
    pads.emplace_back();
    const int index = static_cast<int>(pads.size()) - 1;
    Pad& pad = pads.back();
    pad.profile = profile;
    // Axes start at their rest value, which is also what the first EvdevAbs is compared with.
    for (const PadAxis& axis : profile.axes)
        pad.value[axis.code] = axis.rest;
    pad.handler = UMOCKDEV_IOCTL_BASE(g_object_new(UMOCKDEV_TYPE_IOCTL_BASE, nullptr));
    // GLib hands the pad's index back as the callbacks' user data.
    auto* data = reinterpret_cast<gpointer>(static_cast<intptr_t>(index));  // NOLINT(performance-no-int-to-ptr)
    g_signal_connect(pad.handler, "client-connected", G_CALLBACK(OnClientConnected), data);
    g_signal_connect(pad.handler, "handle-ioctl", G_CALLBACK(OnIoctl), data);
    g_signal_connect(pad.handler, "handle-read", G_CALLBACK(OnRead), data);
    if (plugged && testbed != nullptr)
        return PlugNow(index, error);
    // Without a testbed the wish is only noted, and EvdevStart acts on it.
    pad.plugged = plugged;
    return true;
}

const PadProfile* EvdevPadProfile(int pad)
{
    Locked held;
    // The pointer leads into `pads`, and the next EvdevAddPad may move the entries, so don't keep
    // it across one.
    return pad >= 0 && pad < static_cast<int>(pads.size()) ? &pads[pad].profile : nullptr;
}

void EvdevRefuse(int pad)
{
    Locked held;
    if (pad < 0 || pad >= static_cast<int>(pads.size()))
        return;
    // The flag outlasts the plug: PlugNow takes the rights from each later node as well.
    // Descriptors already open go on working, since the mode is checked at open.
    pads[pad].refused = true;
    if (pads[pad].plugged && testbed != nullptr)
        ::chmod(NodeFile(pad).c_str(), 0);
}

bool EvdevAnyRefused()
{
    Locked held;
    return std::any_of(pads.begin(), pads.end(), [](const Pad& pad) { return pad.refused; });
}

bool EvdevDropFileOverride(std::string& error)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads 64 capabilities over two 32-bit words, hence an array and
    // the cap / 32 below.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        error = std::string("capget: ") + std::strerror(errno);
        return false;
    }
    // With either of these capabilities a process, root's above all, can open a node for reading
    // despite its mode of 0, and a refused pad would open after all.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // CAP_DAC_OVERRIDE is 1, so it clears bit 1 of word 0. Clearing it in the permitted set
        // too keeps the thread from raising it again.
        const unsigned mask = ~(1U << (cap % 32));
        data[cap / 32].effective &= mask;
        data[cap / 32].permitted &= mask;
        data[cap / 32].inheritable &= mask;
    }
    if (syscall(SYS_capset, &header, data) != 0) {
        error = std::string("capset: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool EvdevPlug(int pad)
{
    Locked held;
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || pads[pad].plugged || testbed == nullptr)
        return false;
    Pad& p = pads[pad];
    // A plug makes a new device: keys held and axes moved before the unplug don't carry over.
    std::memset(p.keyState, 0, sizeof p.keyState);
    for (const PadAxis& axis : p.profile.axes)
        p.value[axis.code] = axis.rest;
    std::string error;
    // The text of the failure is dropped; the caller learns only that the plug failed.
    return PlugNow(pad, error);
}

bool EvdevUnplug(int pad)
{
    Locked held;
    Pad* p = LivePad(pad);
    if (p == nullptr || testbed == nullptr)
        return false;
    // Readers find the device gone (ENODEV) before they could read the key releases the kernel
    // queues at a disconnect, so none are sent.
    p->plugged = false;
    // Events not yet flushed are lost with the device.
    p->pending.clear();
    p->grabber = nullptr;
    // The entries stay in the list until their descriptors close, so that reads and ioctls on them
    // find `gone` and answer ENODEV.
    for (Client& c : clients)
        if (c.pad == pad) {
            c.gone = true;
            c.queue.clear();
        }
    // "remove" child first, as the kernel sends them; then the devices and the node go.
    const std::string parent = SysPath(PadInputPath(p->serial));
    // Both paths are built from the serial and node of this plug, which the next PlugNow replaces.
    const std::string child = SysPath(PadEventPath(p->serial, p->node));
    umockdev_testbed_uevent(testbed, child.c_str(), "remove");
    umockdev_testbed_uevent(testbed, parent.c_str(), "remove");
    // The node's handler stays: a client still holding the node gets ENODEV from it, where a
    // detached handler's closed socket would make umockdev's preload abort the process.
    umockdev_testbed_remove_device(testbed, child.c_str());
    umockdev_testbed_remove_device(testbed, parent.c_str());
    return true;
}

bool EvdevKey(int pad, int code, int value)
{
    Locked held;
    Pad* p = LivePad(pad);
    if (p == nullptr || code < 0 || code > KEY_MAX || !PadHasKey(p->profile, code) || value < 0 || value > 2)
        return false;
    // As in the kernel, a press of a held key or a release of a free one makes no event, yet the
    // call succeeds. A repeat (2) skips this test and is queued without touching the key state.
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
    // Compared with the last value let through, not the last one asked for, so the result can
    // differ from `value`. When it equals the old one, the call succeeds and queues nothing.
    const int given = Defuzz(value, p->value[code], axis->fuzz);
    if (given == p->value[code])
        return true;
    p->value[code] = given;
    Queue(*p, EV_ABS, code, given);
    return true;
}

int EvdevClientCount()
{
    Locked held;
    // Clients that have closed are dropped first; those of an unplugged pad still count while
    // their descriptors are open.
    ForgetClosedClients();
    return static_cast<int>(clients.size());
}

void EvdevFlush()
{
    Locked held;
    ForgetClosedClients();
    for (int pad = 0; pad < static_cast<int>(pads.size()); ++pad) {
        Pad& p = pads[pad];
        if (p.pending.empty())
            continue;
        // The report's end is added only behind real events, so a flush without changes sends
        // nothing.
        Queue(p, EV_SYN, SYN_REPORT, 0);
        SendToClients(pad, p.pending);
        p.pending.clear();
    }
}
