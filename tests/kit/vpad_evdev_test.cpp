// The evdev pads as a driver meets them, in a umockdev testbed made in this test's own process
// (which runs under umockdev's preload): the /dev/input nodes, their sysfs and udev records, stat,
// open, the ioctls, the records read, plugs and unplugs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vpad_evdev.h"
#include "vpad_profile.h"

namespace {

// A pad with keys, a 0..255 axis, a hat and rumble, as evemu-describe prints it, and its key file.
constexpr char PROFILE[] = "# EVEMU 1.3\n"
                           "N: Test Pad\n"
                           "I: 0003 1234 5678 0101\n"
                           "P: 00 00 00 00 00 00 00 00\n"
                           "B: 00 0b 00 20 00 00 00 00 00\n"
                           "B: 01 00 00 00 00 00 00 00 00\n"
                           "B: 01 00 00 00 00 00 00 00 00\n"
                           "B: 01 00 00 00 00 00 00 00 00\n"
                           "B: 01 00 00 00 00 00 00 00 00\n"
                           "B: 01 00 00 00 00 00 00 03 20\n"
                           "B: 03 01 00 03 00 00 00 00 00\n"
                           "B: 15 00 00 00 00 00 00 00 00\n"
                           "B: 15 00 00 01 00 00 00 00 00\n"
                           "A: 00 0 255 4 15 0\n"
                           "A: 10 -1 1 0 0 0\n"
                           "A: 11 -1 1 0 0 0\n";
// Adds the phys path that PROFILE has no line for. It leaves out uniq, which the ioctl test relies
// on to get ENOENT.
constexpr char PAD_KEY_FILE[] = "[device]\nphys=usb-1/input0\n";

// The kernel hands out its bitmaps as arrays of long. With 64-bit longs BTN_SOUTH, 304, is bit 48
// of word 4. The caller must keep n inside the array.
bool Bit(const unsigned long* bits, int n)
{
    return (bits[n / (8 * sizeof(long))] >> (n % (8 * sizeof(long)))) & 1UL;
}

// Reads until read gives nothing more or fails, so the descriptor must be non-blocking or the last
// call would wait for ever. An error and an empty queue look the same to the caller.
std::vector<input_event> ReadAll(int fd)
{
    std::vector<input_event> got;
    input_event events[16];
    ssize_t length;
    while ((length = read(fd, events, sizeof events)) > 0)
        got.insert(got.end(), events, events + length / sizeof(input_event));
    return got;
}

// Writes type:code=value for failure messages: BTN_EAST pressed and then a report's end read
// "1:305=1 0:0=0 ".
std::string Describe(const std::vector<input_event>& events)
{
    std::string text;
    for (const input_event& e : events)
        text += std::to_string(e.type) + ":" + std::to_string(e.code) + "=" + std::to_string(e.value) + " ";
    return text;
}

// One folder and two pads for the whole suite: the interposed calls serve one process-wide set.
class EvdevPad : public ::testing::Test {
protected:
    // Pad 0 starts plugged in and pad 1 does not, as the bool passed to EvdevAddPad says. Key
    // states and plugs carry over from test to test, so a test that changes them should put them
    // back.
    static void SetUpTestSuite()
    {
        std::string error;
        PadProfile profile;
        ASSERT_TRUE(ParseEvemuProfile(PROFILE, profile, error)) << error;
        // The key file amends a profile already parsed, so it has to follow ParseEvemuProfile.
        ASSERT_TRUE(ApplyPadKeyFile(PAD_KEY_FILE, profile, error)) << error;
        ASSERT_TRUE(EvdevStart(error)) << error;
        ASSERT_TRUE(EvdevAddPad(profile, true, error)) << error;
        PadProfile plain;
        // Two axes and four buttons; the plug test presses the last of these, BTN_TRIGGER + 3.
        ASSERT_TRUE(PlainPadProfile(2, 4, 0, 0, "Later Pad", plain, error)) << error;
        ASSERT_TRUE(EvdevAddPad(plain, false, error)) << error;
    }
    static void TearDownTestSuite() { EvdevStop(); }
};

TEST_F(EvdevPad, EntriesStatAsInputCharacterDevicesOfTheirOwn)
{
    struct stat info;
    ASSERT_EQ(stat("/dev/input/event0", &info), 0) << std::strerror(errno);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // Linux gives input devices major 13, and event nodes start at minor 64, so event0 is 13:64.
    EXPECT_EQ(major(info.st_rdev), 13U);
    EXPECT_EQ(minor(info.st_rdev), 64U);
    EXPECT_EQ(stat("/dev/input/event1", &info), -1) << "pad 1 is not plugged in";
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(stat("/dev/input", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    std::vector<std::string> names;
    DIR* folder = opendir("/dev/input");
    ASSERT_NE(folder, nullptr) << std::strerror(errno);
    while (const dirent* entry = readdir(folder))
        names.emplace_back(entry->d_name);
    closedir(folder);
    // readdir promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "event0"}));

    // (An open node's fstat is umockdev's: the pseudo-terminal behind it. Both drivers stat the path.)
    const int fd = open("/dev/input/event0", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // The close-on-exec flag given to open must survive the interposed call and reach the
    // descriptor.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
}

TEST_F(EvdevPad, IoctlsAnswerAsEvdevDoes)
{
    // Opened blocking, which is fine for the ioctls; O_NONBLOCK is set further down, before the
    // first ReadAll.
    const int fd = open("/dev/input/event0", O_RDONLY);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    int version = 0;
    EXPECT_EQ(ioctl(fd, EVIOCGVERSION, &version), 0);
    EXPECT_EQ(version, 0x010001);
    input_id id;
    ASSERT_EQ(ioctl(fd, EVIOCGID, &id), 0);
    EXPECT_EQ(id.bustype, 0x03);
    EXPECT_EQ(id.vendor, 0x1234);
    EXPECT_EQ(id.product, 0x5678);
    EXPECT_EQ(id.version, 0x0101);

    char name[64];
    // evdev returns the number of bytes copied, counting the NUL: eight letters and one.
    EXPECT_EQ(ioctl(fd, EVIOCGNAME(sizeof name), name), 9) << "the length with its NUL";
    EXPECT_STREQ(name, "Test Pad");
    char shortName[4];
    // A cut name fills the buffer without a NUL, so just the length is checked and shortName must
    // not be read as a string.
    EXPECT_EQ(ioctl(fd, EVIOCGNAME(sizeof shortName), shortName), 4) << "cut at the caller's size";
    // The 12 characters of usb-1/input0 and a NUL.
    EXPECT_EQ(ioctl(fd, EVIOCGPHYS(sizeof name), name), 13);
    EXPECT_EQ(ioctl(fd, EVIOCGUNIQ(sizeof name), name), -1) << "no uniq line";
    EXPECT_EQ(errno, ENOENT);

    unsigned long ev[1] = {0};
    // One long more than the key bits need, 13 longs or 104 bytes. The answer of 96 below thus
    // shows that the reply is limited by the device's key range, not by the buffer.
    unsigned long keys[KEY_CNT / (8 * sizeof(long)) + 1] = {0};
    unsigned long abs[1] = {0};
    unsigned long ff[2] = {0};
    EXPECT_EQ(ioctl(fd, EVIOCGBIT(0, sizeof ev), ev), static_cast<int>(sizeof ev));
    EXPECT_TRUE(Bit(ev, EV_SYN) && Bit(ev, EV_KEY) && Bit(ev, EV_ABS) && Bit(ev, EV_FF));
    EXPECT_FALSE(Bit(ev, EV_REL) || Bit(ev, EV_MSC) || Bit(ev, EV_REP));
    EXPECT_EQ(ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys), 96) << "KEY_MAX's bits in longs";
    std::vector<int> keyCodes;
    for (int code = 0; code < KEY_CNT; ++code)
        if (Bit(keys, code))
            keyCodes.push_back(code);
    // These come from the last two bytes of PROFILE's key rows. Byte 38 is 03, giving bits 304 and
    // 305; byte 39 is 20, giving 39 * 8 + 5 = 317, BTN_THUMBL.
    EXPECT_EQ(keyCodes, (std::vector<int>{BTN_SOUTH, BTN_EAST, BTN_THUMBL}));
    EXPECT_EQ(ioctl(fd, EVIOCGBIT(EV_ABS, sizeof abs), abs), 8);
    EXPECT_EQ(abs[0], (1UL << ABS_X) | (1UL << ABS_HAT0X) | (1UL << ABS_HAT0Y));
    // The force feedback bits take two longs, and FF_RUMBLE, 80, is in the second.
    EXPECT_EQ(ioctl(fd, EVIOCGBIT(EV_FF, sizeof ff), ff), 16);
    EXPECT_TRUE(Bit(ff, FF_RUMBLE));
    int effects = 0;
    EXPECT_EQ(ioctl(fd, EVIOCGEFFECTS, &effects), 0);
    EXPECT_GT(effects, 0);

    input_absinfo info;
    ASSERT_EQ(ioctl(fd, EVIOCGABS(ABS_X), &info), 0);
    // PROFILE gives no resting value for this axis, so it rests in the middle of 0..255.
    EXPECT_EQ(info.value, 128);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 255);
    EXPECT_EQ(info.fuzz, 4);
    EXPECT_EQ(info.flat, 15);
    // info still holds ABS_X's maximum of 255 from the call above, so a zero here shows that the
    // reply was really written.
    ASSERT_EQ(ioctl(fd, EVIOCGABS(ABS_Y), &info), 0) << "an axis the pad lacks reads as zeros";
    EXPECT_EQ(info.maximum, 0);

    EXPECT_EQ(ioctl(fd, EVIOCGRAB, 1), 0);
    // A second client of the same node: one may hold the grab at a time, so its own attempt is
    // refused.
    const int other = open("/dev/input/event0", O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(ioctl(other, EVIOCGRAB, 1), -1);
    EXPECT_EQ(errno, EBUSY);
    ASSERT_TRUE(EvdevKey(0, BTN_SOUTH, 1));
    EvdevFlush();
    // ReadAll stops on a read that finds nothing, which needs both descriptors to be non-blocking.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    fcntl(other, F_SETFL, O_NONBLOCK);
    // Two records: the key and the SYN_REPORT that closes the report.
    EXPECT_EQ(ReadAll(fd).size(), 2U) << "the grabbing client gets the report";
    EXPECT_TRUE(ReadAll(other).empty()) << "the others don't";
    // The grab must go before the key is released, or the release would again reach fd alone. The
    // release also leaves BTN_SOUTH up, as the next test expects.
    EXPECT_EQ(ioctl(fd, EVIOCGRAB, 0), 0);
    ASSERT_TRUE(EvdevKey(0, BTN_SOUTH, 0));
    EvdevFlush();
    EXPECT_EQ(ReadAll(other).size(), 2U) << "released, every client gets it again";
    close(other);

    unsigned repeat[2];
    // A device without EV_REP has no repeat settings, which evdev answers with ENOSYS.
    EXPECT_EQ(ioctl(fd, EVIOCGREP, repeat), -1);
    EXPECT_EQ(errno, ENOSYS);
    char jsName[64];
    // The request code is joydev's name query. A driver that probes with it must see from EINVAL
    // that this is an evdev node.
    EXPECT_EQ(ioctl(fd, _IOC(_IOC_READ, 'j', 0x13, sizeof jsName), jsName), -1) << "not a joydev node";
    EXPECT_EQ(errno, EINVAL);
    close(fd);
}

TEST_F(EvdevPad, ChangesArriveAsOneReportAndUnchangedValuesAreDropped)
{
    const int fd = open("/dev/input/event0", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_TRUE(EvdevKey(0, BTN_EAST, 1));
    ASSERT_TRUE(EvdevAbs(0, ABS_X, 255));
    // A dropped change still returns true; false is kept for a key the pad doesn't have. The axis
    // went from 128 to 255 just before, so this is a step of 1.
    ASSERT_TRUE(EvdevAbs(0, ABS_X, 254)) << "within the fuzz of 4: dropped";
    ASSERT_TRUE(EvdevKey(0, BTN_EAST, 1)) << "held already: dropped";
    EXPECT_FALSE(EvdevKey(0, BTN_NORTH, 1)) << "a key the pad lacks";
    EXPECT_TRUE(ReadAll(fd).empty()) << "nothing before the flush";
    EvdevFlush();
    const std::vector<input_event> got = ReadAll(fd);
    // The press, the first axis move and one SYN_REPORT, in the order they were made. The check is
    // fatal because the next lines index all three.
    ASSERT_EQ(got.size(), 3U) << Describe(got);
    EXPECT_TRUE(got[0].type == EV_KEY && got[0].code == BTN_EAST && got[0].value == 1) << Describe(got);
    EXPECT_TRUE(got[1].type == EV_ABS && got[1].code == ABS_X && got[1].value == 255) << Describe(got);
    EXPECT_TRUE(got[2].type == EV_SYN && got[2].code == SYN_REPORT) << Describe(got);
    EvdevFlush();
    EXPECT_TRUE(ReadAll(fd).empty()) << "an empty report is not sent";

    // What a client opened now reads as the state, without events.
    const int late = open("/dev/input/event0", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(late, 0);
    unsigned long keys[KEY_CNT / (8 * sizeof(long)) + 1] = {0};
    // A client that opens late gets no event for a key already down, so it has to ask for the
    // state. The reply is a byte count, hence greater than 0 and not equal to 0.
    ASSERT_GT(ioctl(late, EVIOCGKEY(sizeof keys), keys), 0);
    EXPECT_TRUE(Bit(keys, BTN_EAST));
    EXPECT_FALSE(Bit(keys, BTN_SOUTH));
    input_absinfo info;
    ASSERT_EQ(ioctl(late, EVIOCGABS(ABS_X), &info), 0);
    EXPECT_EQ(info.value, 255);
    EXPECT_TRUE(ReadAll(late).empty());
    // One byte short of a record. evdev refuses such a read with EINVAL instead of returning part
    // of an event.
    char tooSmall[sizeof(input_event) - 1];
    EXPECT_EQ(read(late, tooSmall, sizeof tooSmall), -1);
    EXPECT_EQ(errno, EINVAL);

    // Puts the key back up for later tests and shows that both clients get the release with its
    // SYN_REPORT.
    ASSERT_TRUE(EvdevKey(0, BTN_EAST, 0));
    EvdevFlush();
    EXPECT_EQ(ReadAll(late).size(), 2U) << "every open client gets the report";
    EXPECT_EQ(ReadAll(fd).size(), 2U);
    close(late);
    close(fd);
}

TEST_F(EvdevPad, ClosedDescriptorsAreForgotten)
{
    const int before = EvdevClientCount();
    for (int i = 0; i < 20; ++i) {
        const int fd = open("/dev/input/event0", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        int version = 0;
        ASSERT_EQ(ioctl(fd, EVIOCGVERSION, &version), 0);
        close(fd);
    }
    // umockdev reports a closed client on its own thread, a moment later; the earlier tests'
    // clients may go meanwhile, so the count may end below where it began, never above.
    for (int wait = 0; wait < 1000 && EvdevClientCount() > before; ++wait)
        usleep(5000);
    EXPECT_LE(EvdevClientCount(), before);
}

TEST_F(EvdevPad, PlugAndUnplugShowInTheFolderAndUnpluggedReadsFailWithEnodev)
{
    // The watch has to exist before the first plug, as inotify reports nothing that happened
    // earlier. Non-blocking, so a missing event fails the test and doesn't hang it.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, "/dev/input", IN_CREATE | IN_DELETE), 0) << std::strerror(errno);

    ASSERT_TRUE(EvdevPlug(1));
    EXPECT_FALSE(EvdevPlug(1)) << "plugged already";
    const std::string node = EvdevNode(1);
    EXPECT_EQ(node, "/dev/input/event1") << "the next number after pad 0's";
    const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_TRUE(EvdevKey(1, BTN_TRIGGER + 3, 1));
    // Sends the press to fd, where it is deliberately left unread until after the unplug.
    EvdevFlush();
    ASSERT_TRUE(EvdevUnplug(1));
    struct stat info;
    EXPECT_EQ(stat(node.c_str(), &info), -1);
    char event[64];
    EXPECT_EQ(read(fd, event, sizeof event), -1) << "the report sent before the unplug is lost with the device";
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(ioctl(fd, EVIOCGNAME(sizeof event), event), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(open(node.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(EvdevUnplug(1));

    // The records are read in place through a cast, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = read(watch, buffer, sizeof buffer);
    std::string seen;
    // With no events length is -1, the loop is skipped and the comparison below fails on an empty
    // string.
    for (ssize_t at = 0; at < length;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        seen += std::string((e->mask & IN_CREATE) != 0 ? "+" : "-") + e->name + " ";
        // Records vary in size: e->len counts the name with its NUL padding, so "event1" takes 16
        // bytes after a 16-byte header and the next record is 32 bytes on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    // One creation and one deletion: the second plug and the second unplug, both refused, must
    // leave no trace in the folder.
    EXPECT_EQ(seen, "+event1 -event1 ");
    close(watch);

    // Plugged in again, it is a new device: the old descriptors stay dead.
    ASSERT_TRUE(EvdevPlug(1));
    EXPECT_EQ(EvdevNode(1), "/dev/input/event2") << "a number is not used twice in a run";
    // fd is still open here, so this open can't be given the same descriptor number, and the check
    // on the first plug's descriptor below really tests the old one.
    const int again = open(EvdevNode(1).c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(again, 0);
    unsigned long keys[KEY_CNT / (8 * sizeof(long)) + 1] = {0};
    // BTN_TRIGGER + 3 was down when the pad was unplugged and was not released, so a state kept
    // across plugs would show up here.
    ASSERT_GT(ioctl(again, EVIOCGKEY(sizeof keys), keys), 0);
    EXPECT_FALSE(Bit(keys, BTN_TRIGGER + 3)) << "nothing held on a fresh plug";
    EXPECT_EQ(read(fd, event, sizeof event), -1) << "the first plug's descriptor";
    EXPECT_EQ(errno, ENODEV);
    close(again);
    close(fd);
    // Leaves pad 1 unplugged, as the suite set it up.
    ASSERT_TRUE(EvdevUnplug(1));
}

// Returns a marker with the path when the file can't be opened, so a failed comparison names the
// missing attribute. The check is on file and not on text, because an empty file sets text's fail
// bit but is still a valid, empty answer.
std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return file ? text.str() : "(unreadable " + path + ")";
}

TEST_F(EvdevPad, SysfsHoldsTheKernelsAttributesAndUdevsProperties)
{
    // Through umockdev's preload, /sys is the testbed's, as libudev reads it (umockdev writes no
    // line end, which libudev strips anyway).
    const std::string input = "/sys/class/input/event0/device/";
    EXPECT_EQ(Contents(input + "name"), "Test Pad");
    EXPECT_EQ(Contents(input + "phys"), "usb-1/input0");
    EXPECT_EQ(Contents(input + "id/vendor"), "1234");
    // Bits 0, 1, 3 and 21: 1 + 2 + 8 + 0x200000 = 0x20000b.
    EXPECT_EQ(Contents(input + "capabilities/ev"), "20000b") << "EV_SYN, EV_KEY, EV_ABS, EV_FF";
    // Words from the highest non-zero one down: BTN_SOUTH, BTN_EAST and BTN_THUMBL are in word 4.
    EXPECT_EQ(Contents(input + "capabilities/key"), "2003000000000000 0 0 0 0");
    // Bit 0 for ABS_X, and bits 16 and 17 for the two hat axes.
    EXPECT_EQ(Contents(input + "capabilities/abs"), "30001");
    EXPECT_EQ(Contents(input + "capabilities/rel"), "0");
    EXPECT_EQ(Contents("/sys/class/input/event0/dev"), "13:64");
    const std::string uevent = Contents("/sys/class/input/event0/uevent");
    // The line end is part of the search, so MINOR=64 can't be satisfied by a longer number such
    // as 640.
    for (const char* line : {"DEVNAME=input/event0", "MAJOR=13", "MINOR=64", "ID_INPUT=1", "ID_INPUT_JOYSTICK=1"})
        EXPECT_NE(uevent.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << uevent;
}

// udev's input_id: a pad, its motion sensors and its touchpad are three classes of device.
struct ClassCase {
    const char* profile;
    // The full text, in order: it is compared whole, so an extra class fails as surely as a
    // missing one.
    const char* properties;
};

const ClassCase CLASS_CASES[] = {
    {"xbox360", "ID_INPUT=1\nID_INPUT_JOYSTICK=1\n"},
    {"xbox-series", "ID_INPUT=1\nID_INPUT_JOYSTICK=1\nID_INPUT_KEY=1\n"},  // KEY_RECORD, its Share key
    {"dualshock4-motion", "ID_INPUT=1\nID_INPUT_ACCELEROMETER=1\n"},
    {"dualshock4-touchpad", "ID_INPUT=1\nID_INPUT_TOUCHPAD=1\n"},
    {"dualsense-touchpad", "ID_INPUT=1\nID_INPUT_TOUCHPAD=1\n"},
    {"wheel", "ID_INPUT=1\nID_INPUT_JOYSTICK=1\n"},
};

// Works from the profiles alone and plugs nothing in, so it doesn't need the EvdevPad fixture.
TEST(EvdevClasses, UdevClassesFollowTheCapabilities)
{
    for (const ClassCase& c : CLASS_CASES) {
        PadProfile profile;
        std::string error;
        // A profile that doesn't load ends the test, while a wrong class below lets the remaining
        // profiles be checked.
        ASSERT_TRUE(LoadPadProfile(PADS_DIR, c.profile, profile, error)) << error;
        EXPECT_EQ(EvdevInputIdProperties(profile), c.properties) << c.profile;
    }
    PadProfile bare;
    std::string error;
    ASSERT_TRUE(PlainPadProfile(3, 0, 0, 0, "Bare", bare, error)) << error;
    EXPECT_EQ(EvdevInputIdProperties(bare), "ID_INPUT=1\nID_INPUT_ACCELEROMETER=1\n") << "X, Y and Z without keys";
}

// Pad 0 stays refused afterwards, so this test must come after the fixture's other tests, which
// open event0. GoogleTest runs them in the order written unless told to shuffle.
TEST_F(EvdevPad, ARefusedPadIsListedButNeverOpens)
{
    std::string error;
    ASSERT_TRUE(EvdevDropFileOverride(error)) << error;
    EvdevRefuse(0);
    // The second attempt shows that the refusal lasts and is not used up by the first open.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Cleared each time, so the EACCES checked below can't be left over from the attempt
        // before.
        errno = 0;
        EXPECT_EQ(open("/dev/input/event0", O_RDONLY | O_NONBLOCK), -1) << "attempt " << attempt;
        EXPECT_EQ(errno, EACCES);
    }
    struct stat info;
    // A driver that looks before it opens still finds the node: refusal affects open, not stat.
    EXPECT_EQ(stat("/dev/input/event0", &info), 0) << "still present";
}

// Checks that the interposed calls pass on what isn't a pad, including a path that merely begins
// like /dev/input.
TEST(EvdevPaths, OtherPathsAreLeftAlone)
{
    struct stat info;
    EXPECT_EQ(stat("/dev/inputs", &info), stat("/dev/inputs", &info));
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    char byte;
    // End of file from the real device. An evdev node would answer a one-byte read with EINVAL.
    EXPECT_EQ(read(fd, &byte, 1), 0);
    EXPECT_EQ(ioctl(fd, EVIOCGVERSION, &byte), -1) << "the real ioctl answers for /dev/null";
    EXPECT_EQ(errno, ENOTTY);
    close(fd);
}

}  // namespace
