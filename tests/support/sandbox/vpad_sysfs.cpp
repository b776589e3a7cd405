/*
 * Turns a pad profile into the text umockdev needs to stand in for the pad's two devices.
 * PadUdevRecord expands the profile into capability bitmaps with PadCapabilities, takes the udev
 * classes from InputIdProperties, and prints the input parent and then its event node. Both
 * functions expand the bitmaps from the same profile, so the classes agree with the capabilities
 * printed beside them. Nothing is kept between calls: the serial and node numbers in the paths
 * come from the caller.
 */
#include "vpad_sysfs.h"

#include <cstdio>

#include "vpad_caps.h"

namespace {

// Device numbers of event nodes: the minor is the base plus the node number, so event3 is 13:67.
constexpr int INPUT_MAJOR = 13;
constexpr int EVDEV_MINOR_BASE = 64;

// The kernel's input_print_bitmap: words from the highest non-zero one down, in hex.
std::string HexLongs(const unsigned long* bits, int maxBit)
{
    // maxBit is the highest bit number itself, not a count, so this is the index of the word
    // holding it: KEY_MAX (767) with 64-bit longs gives word 11.
    int top = maxBit / VPAD_LONG_BITS;
    // Stops at word 0 even when that is zero, so an empty bitmap prints as "0" and not as nothing.
    while (top > 0 && bits[top] == 0)
        --top;
    std::string text;
    char word[24];
    for (int i = top; i >= 0; --i) {
        // Words are not padded: bit 64 alone, with 64-bit longs, gives "1 0". The separator goes
        // after each word but the last.
        std::snprintf(word, sizeof word, "%lx%s", bits[i], i > 0 ? " " : "");
        text += word;
    }
    return text;
}

std::string Hex4(int value)
{
    char text[8];
    // The mask keeps the result to four digits, which the buffer relies on: 0x45e gives "045e".
    std::snprintf(text, sizeof text, "%04x", value & 0xffff);
    return text;
}

// A record's attribute value: umockdev takes it through g_strcompress, and its parser takes only
// valid UTF-8 up to a line end, so other bytes go as octal escapes.
std::string Escaped(const std::string& text)
{
    std::string out;
    char code[8];
    for (char c : text) {
        // Plain char may be signed; without the cast a byte from 0x80 up would be negative and
        // print as a long octal number.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7f) {
            // Three digits each time, so a digit that follows in the text can't be read as part of
            // the escape: the UTF-8 bytes C3 A9 become \303\251.
            std::snprintf(code, sizeof code, "\\%03o", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// A udev property's value on one line: control bytes, bytes beyond ASCII and backslashes as udev
// encodes unsafe ones (\xNN).
std::string Encoded(const std::string& text)
{
    std::string out;
    char code[8];
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f || c == '\\') {
            // A backslash itself becomes \x5c, so a literal "\x41" in a name can't be mistaken for
            // an encoded byte.
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

bool AnyInRange(const unsigned long* bits, int first, int end)
{
    // `end` is exclusive here and in CountInRange, which is why callers add 1 when they name the
    // last code wanted.
    for (int n = first; n < end; ++n)
        if (TestBit(bits, n))
            return true;
    return false;
}

int CountInRange(const unsigned long* bits, int first, int end)
{
    int count = 0;
    for (int n = first; n < end; ++n)
        count += TestBit(bits, n) ? 1 : 0;
    return count;
}

}  // namespace

std::string PadInputPath(int serial)
{
    return "/devices/virtual/input/input" + std::to_string(serial);
}

std::string PadEventPath(int serial, int node)
{
    // The event node's path extends its parent's, which places it below that device in sysfs.
    return PadInputPath(serial) + "/event" + std::to_string(node);
}

// systemd's src/udev/udev-builtin-input_id.c (test_pointers, test_key), as in Debian 12's 252.
std::string InputIdProperties(const PadProfile& profile)
{
    PadBits bits;
    PadCapabilities(profile, bits);
    const unsigned long* key = bits.key;
    const unsigned long* abs = bits.abs;
    const bool hasKeys = TestBit(bits.ev, EV_KEY);
    const bool absCoordinates = TestBit(abs, ABS_X) && TestBit(abs, ABS_Y);
    const bool coordinates3d = absCoordinates && TestBit(abs, ABS_Z);
    std::string out = "ID_INPUT=1\n";
    // An accelerometer is settled first and gets no other class. Having X, Y and Z but no keys is
    // enough, even without the property bit.
    if (TestBit(bits.prop, INPUT_PROP_ACCELEROMETER) || (!hasKeys && coordinates3d))
        return out + "ID_INPUT_ACCELEROMETER=1\n";

    const bool stylus = TestBit(key, BTN_STYLUS);
    const bool pen = TestBit(key, BTN_TOOL_PEN);
    const bool fingerNoPen = TestBit(key, BTN_TOOL_FINGER) && !pen;
    // BTN_JOYSTICK is the first code after the mouse block, so the range covers mouse buttons
    // alone.
    const bool mouseButton = AnyInRange(key, BTN_MOUSE, BTN_JOYSTICK);
    const bool relCoordinates = TestBit(bits.ev, EV_REL) && TestBit(bits.rel, REL_X) && TestBit(bits.rel, REL_Y);
    bool mtCoordinates = TestBit(abs, ABS_MT_POSITION_X) && TestBit(abs, ABS_MT_POSITION_Y);
    // The code just below ABS_MT_SLOT is not a multitouch axis. A device with both claims a whole
    // run of axes, so its position bits don't count as touch.
    if (mtCoordinates && TestBit(abs, ABS_MT_SLOT) && TestBit(abs, ABS_MT_SLOT - 1))
        mtCoordinates = false;
    const bool direct = TestBit(bits.prop, INPUT_PROP_DIRECT);
    const bool touch = TestBit(key, BTN_TOUCH);
    // The ranges take in joystick and gamepad buttons, the forty extra trigger buttons, and the
    // axes from ABS_RX to the last hat. ABS_X, ABS_Y and ABS_Z are not among them.
    const bool joystickControls = AnyInRange(key, BTN_JOYSTICK, BTN_DIGI) ||
                                  AnyInRange(key, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40 + 1) ||
                                  AnyInRange(abs, ABS_RX, ABS_PRESSURE);
    bool tablet = false;
    bool touchpad = false;
    bool mouse = false;
    bool touchscreen = false;
    bool joystick = false;
    if (absCoordinates) {
        // The first match wins, so the order matters: a pad with X, Y and gamepad buttons reaches
        // the joystick branch only if it has no pen, finger, touch or mouse button and no direct
        // property.
        if (stylus || pen)
            tablet = true;
        else if (fingerNoPen && !direct)
            touchpad = true;
        else if (mouseButton)
            mouse = true;
        else if (touch || direct)
            touchscreen = true;
        else if (joystickControls)
            joystick = true;
    } else if (joystickControls) {
        // Without both X and Y one such control is enough, as for a device with just a throttle.
        joystick = true;
    }
    // This adds to the classes chosen above and clears none: a device with joystick controls, no X
    // and Y, and multitouch with BTN_TOUCH ends up as both joystick and touchscreen.
    if (mtCoordinates) {
        if (stylus || pen)
            tablet = true;
        else if (fingerNoPen && !direct)
            touchpad = true;
        else if (touch || direct)
            touchscreen = true;
    }
    // Catches mice the absolute branch can't see: mouse buttons with relative X and Y, or with no
    // absolute coordinates at all.
    if (!tablet && !touchpad && !joystick && mouseButton && (relCoordinates || !absCoordinates))
        mouse = true;
    // Keyboards with a few joystick-range bits are not joysticks.
    if (joystick) {
        const int keyboardKeys = CountInRange(key, KEY_ESC, KEY_SLASH + 1);
        const int controls = CountInRange(key, BTN_JOYSTICK, BTN_DIGI) +
                             CountInRange(key, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40 + 1) +
                             CountInRange(abs, ABS_RX, ABS_PRESSURE);
        // Both conditions must hold: forty letter keys and one trigger button lose the class,
        // while the same keys with ABS_RX and ABS_RY keep it.
        if (keyboardKeys >= 4 && controls < 2)
            joystick = false;
    }
    if (mouse)
        out += "ID_INPUT_MOUSE=1\n";
    if (touchpad)
        out += "ID_INPUT_TOUCHPAD=1\n";
    if (touchscreen)
        out += "ID_INPUT_TOUCHSCREEN=1\n";
    if (tablet)
        out += "ID_INPUT_TABLET=1\n";
    if (joystick)
        out += "ID_INPUT_JOYSTICK=1\n";
    // test_key: any key below BTN_MISC, or in the high key blocks.
    if (AnyInRange(key, KEY_ESC, BTN_MISC) || AnyInRange(key, KEY_OK, BTN_DPAD_UP) ||
        AnyInRange(key, KEY_ALS_TOGGLE, BTN_TRIGGER_HAPPY))
        out += "ID_INPUT_KEY=1\n";
    // Bits 1 to 31, KEY_ESC to KEY_S, must all be set. Bit 0 is KEY_RESERVED and is ignored, as is
    // the upper half of a 64-bit word.
    if ((key[0] & 0xFFFFFFFEUL) == 0xFFFFFFFEUL)
        out += "ID_INPUT_KEYBOARD=1\n";
    return out;
}

std::string PadUdevRecord(const PadProfile& profile, int serial, int node)
{
    PadBits bits;
    PadCapabilities(profile, bits);
    const std::string classes = InputIdProperties(profile);
    std::string udev;
    // Turns each "KEY=1" line into an "E:" line. Text after the last line end would be dropped, so
    // InputIdProperties must end every line with one.
    for (std::size_t at = 0, end; (end = classes.find('\n', at)) != std::string::npos; at = end + 1)
        udev += "E: " + classes.substr(at, end - at) + "\n";

    char product[64];
    // Hex without padding here, unlike the id attributes below: vendor 0x045e is "45e" in PRODUCT
    // and "045e" in id/vendor.
    std::snprintf(product, sizeof product, "%x/%x/%x/%x", profile.bustype, profile.vendor, profile.product,
                  profile.version);
    // The kernel's uevent variables and sysfs attributes of the input device.
    const struct {
        const char* name;
        int type;  // its bits are listed when the device has this type (-1 always)
        const unsigned long* bits;
        int maxBit;
    } sets[] = {
        {"ev", -1, bits.ev, EV_MAX},         {"key", EV_KEY, bits.key, KEY_MAX}, {"rel", EV_REL, bits.rel, REL_MAX},
        {"abs", EV_ABS, bits.abs, ABS_MAX},  {"msc", EV_MSC, bits.msc, MSC_MAX}, {"led", EV_LED, bits.none, LED_MAX},
        {"snd", EV_SND, bits.none, SND_MAX}, {"ff", EV_FF, bits.ff, FF_MAX},     {"sw", EV_SW, bits.none, SW_MAX}};
    std::string parent = "P: " + PadInputPath(serial) + "\n";
    parent += "E: PRODUCT=" + std::string(product) + "\n";
    parent += "E: NAME=\"" + Encoded(profile.name) + "\"\n";
    if (!profile.phys.empty())
        parent += "E: PHYS=\"" + Encoded(profile.phys) + "\"\n";
    if (!profile.uniq.empty())
        parent += "E: UNIQ=\"" + Encoded(profile.uniq) + "\"\n";
    parent += "E: PROP=" + HexLongs(bits.prop, INPUT_PROP_MAX) + "\n";
    std::string attributes;
    for (const auto& set : sets) {
        std::string upper = set.name;
        // Works for lower-case ASCII letters only, so the names in the table must hold nothing
        // else.
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        // The uevent variable is left out for a type the device lacks, while the capabilities
        // attribute below is written for each type, with "0" for an empty map.
        if (set.type < 0 || TestBit(bits.ev, set.type))
            parent += "E: " + upper + "=" + HexLongs(set.bits, set.maxBit) + "\n";
        attributes += "A: capabilities/" + std::string(set.name) + "=" + HexLongs(set.bits, set.maxBit) + "\n";
    }
    // The same udev classes go on the parent and on the event node, so a program finds them on
    // either.
    parent += "E: SUBSYSTEM=input\n" + udev;
    parent += "A: name=" + Escaped(profile.name) + "\n";
    parent += "A: phys=" + Escaped(profile.phys) + "\n";
    parent += "A: uniq=" + Escaped(profile.uniq) + "\n";
    parent += "A: properties=" + HexLongs(bits.prop, INPUT_PROP_MAX) + "\n";
    parent += "A: id/bustype=" + Hex4(profile.bustype) + "\n";
    parent += "A: id/vendor=" + Hex4(profile.vendor) + "\n";
    parent += "A: id/product=" + Hex4(profile.product) + "\n";
    parent += "A: id/version=" + Hex4(profile.version) + "\n";
    parent += attributes;

    const std::string number = std::to_string(node);
    const std::string minor = std::to_string(EVDEV_MINOR_BASE + node);
    std::string child = "P: " + PadEventPath(serial, node) + "\n";
    child += "N: input/event" + number + "\n";
    child += "E: DEVNAME=/dev/input/event" + number + "\n";
    child += "E: MAJOR=" + std::to_string(INPUT_MAJOR) + "\nE: MINOR=" + minor + "\n";
    child += "E: SUBSYSTEM=input\n" + udev;
    child += "A: dev=" + std::to_string(INPUT_MAJOR) + ":" + minor + "\n";
    // The link is relative to the event node's folder: two levels up from input5/event3, then back
    // down into input5.
    child += "L: device=../../input" + std::to_string(serial) + "\n";
    // The blank line ends the parent's block. The parent comes first because the event node hangs
    // below it.
    return parent + "\n" + child;
}
