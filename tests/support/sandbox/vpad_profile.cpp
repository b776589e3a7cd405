/*
 * Turns pad descriptions into PadProfile values and answers which evdev code a pad's nth button,
 * axis or hat has. A profile comes either from evemu text read through libevemu, with an optional
 * GLib key file laid over it, or from plain counts of controls. Both ways list keys and axes in
 * ascending code order, and the lookups at the end number controls by that order. Parsers return
 * false with a reason in error, and may leave the profile half filled when they do; lookups answer
 * -1 or null for a control the pad lacks.
 */
#include "vpad_profile.h"

#include <evemu.h>
#include <glib.h>
#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "evdev_codes.h"
#include "evemu_hushed.h"
#include "vpad_words.h"

namespace {

constexpr int PLAIN_AXIS_MIN = -32768;
constexpr int PLAIN_AXIS_MAX = 32767;
constexpr int HAT_COUNT = 4;

// The result is false in every case, so a parser or key visitor can set the reason and leave in
// one return statement.
bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// The eight hat codes are contiguous, X and Y alternating, so a range test is enough. Hats are
// numbered apart from axes, which is why the axis loops skip these codes.
bool IsHatCode(int code)
{
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

// An empty file counts as read: copying nothing sets the fail bit of whole, not of in. If the file
// can't be opened, text keeps its old content.
bool ReadWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    return !in.bad();
}

// A GLib key file, freed when it goes out of scope.
struct KeyFile {
    // Owned by this object alone; a copy would free the same key file twice, hence the deleted
    // copies.
    GKeyFile* file = g_key_file_new();
    ~KeyFile() { g_key_file_free(file); }
    KeyFile() = default;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
};

bool LoadKeyFile(const std::string& text, KeyFile& keys, std::string& error)
{
    GError* failure = nullptr;
    if (g_key_file_load_from_data(keys.file, text.data(), text.size(), G_KEY_FILE_NONE, &failure))
        return true;
    // The message belongs to failure, so it is copied before that is freed.
    error = failure->message;
    g_error_free(failure);
    return false;
}

// Each key of the group in turn; false as soon as visit is.
template <typename Visit> bool EachKey(KeyFile& keys, const char* group, Visit visit)
{
    // Every group is optional: a missing one is a success with nothing to visit.
    if (!g_key_file_has_group(keys.file, group))
        return true;
    gsize count = 0;
    gchar** names = g_key_file_get_keys(keys.file, group, &count, nullptr);
    bool good = true;
    // A refusal ends the loop through good, not by a return, so that the names are still freed
    // below.
    for (gsize i = 0; good && i < count; ++i) {
        // Null when GLib can't give the value as a string; visit then gets an empty one.
        gchar* value = g_key_file_get_string(keys.file, group, names[i], nullptr);
        good = visit(std::string(names[i]), value != nullptr ? std::string(value) : std::string());
        g_free(value);
    }
    g_strfreev(names);
    return good;
}

// Catches a misspelt group name, which EachKey would pass over as merely absent. The error names
// the first unknown group.
bool OnlyGroups(KeyFile& keys, std::initializer_list<std::string> known, std::string& error)
{
    gsize count = 0;
    gchar** groups = g_key_file_get_groups(keys.file, &count);
    bool good = true;
    for (gsize i = 0; good && i < count; ++i) {
        good = std::find(known.begin(), known.end(), groups[i]) != known.end();
        if (!good)
            error = std::string("unknown group [") + groups[i] + "]";
    }
    g_strfreev(groups);
    return good;
}

// Tries codes from 0 to max inclusive, so the list comes out ascending, as PadHasKey's binary
// search needs.
std::vector<int> CodesOf(const evemu_device* device, int type, int max)
{
    std::vector<int> codes;
    for (int code = 0; code <= max; ++code)
        if (evemu_has_event(device, type, code))
            codes.push_back(code);
    return codes;
}

long long Middle(const PadAxis& axis)
{
    return axis.minimum + (static_cast<long long>(axis.maximum) - axis.minimum + 1) / 2;
}

// The line a stream stopped in: the last one read whole.
int LineAt(const std::string& text, long offset)
{
    const std::size_t end = offset < 0 ? text.size() : std::min<std::size_t>(offset, text.size());
    const int lines = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    return end > 0 && text[end - 1] == '\n' ? lines : lines + 1;
}

// The line of the axis's A: line, or 0.
int AxisLine(const std::string& text, int code)
{
    // Two hex digits hold any code up to ABS_MAX, so the prefix takes six characters and its
    // terminator: code 16 looks for "A: 10 ".
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "A: %02x ", code);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind(prefix, 0) == 0)
            return number;
    }
    return 0;
}

// On failure line is the line to blame, which the two ParseEvemuProfile overloads put before the
// error; on success it means nothing.
bool ReadDescription(const std::string& text, PadProfile& profile, std::string& error, int& line)
{
    profile = PadProfile{};
    line = 1;
    if (text.empty())
        return Fail(error, "empty, not an evemu device description");
    // The cast only satisfies fmemopen's signature; a stream opened with "r" doesn't write to the
    // text.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (in == nullptr)
        return Fail(error, "can't read the text");
    evemu_device* device = evemu_new(nullptr);
    std::string said;
    const int read = device != nullptr ? EvemuHushed([&] { return evemu_read(device, in); }, said) : -1;
    // Where the stream stopped tells how far libevemu got, so this must come before fclose.
    line = LineAt(text, std::ftell(in));
    std::fclose(in);
    if (read <= 0) {
        evemu_delete(device);
        return Fail(error, "not an evemu device description (libevemu: " + (said.empty() ? "refused" : said) + ")");
    }
    profile.name = evemu_get_name(device);
    profile.bustype = static_cast<int>(evemu_get_id_bustype(device));
    profile.vendor = static_cast<int>(evemu_get_id_vendor(device));
    profile.product = static_cast<int>(evemu_get_id_product(device));
    profile.version = static_cast<int>(evemu_get_id_version(device));
    // Starts at EV_KEY, which leaves out EV_SYN (0).
    for (int type = EV_KEY; type <= EV_MAX; ++type)
        if (evemu_has_bit(device, type))
            profile.types.push_back(type);
    profile.keys = CodesOf(device, EV_KEY, KEY_MAX);
    profile.rel = CodesOf(device, EV_REL, REL_MAX);
    profile.msc = CodesOf(device, EV_MSC, MSC_MAX);
    profile.ff = CodesOf(device, EV_FF, FF_MAX);
    for (int code = 0; code <= INPUT_PROP_MAX; ++code)
        if (evemu_has_prop(device, code))
            profile.props.push_back(code);
    bool good = true;
    // A bad axis doesn't end the loop, so the device is deleted at one place below; testing good
    // first keeps the first bad axis's error and line.
    for (int code : CodesOf(device, EV_ABS, ABS_MAX)) {
        PadAxis axis;
        axis.code = code;
        axis.minimum = evemu_get_abs_minimum(device, code);
        axis.maximum = evemu_get_abs_maximum(device, code);
        axis.fuzz = evemu_get_abs_fuzz(device, code);
        axis.flat = evemu_get_abs_flat(device, code);
        axis.resolution = evemu_get_abs_resolution(device, code);
        // Only a default: a [rest] entry in the pad's key file can replace it.
        axis.rest = static_cast<int>(Middle(axis));
        if (good && (axis.minimum > axis.maximum || axis.fuzz < 0 || axis.flat < 0)) {
            line = AxisLine(text, code);
            good = Fail(error, EvdevCodeName(EV_ABS, code) + ": its minimum is above its maximum, or a fuzz or flat "
                                                             "below 0");
        }
        profile.axes.push_back(axis);
    }
    evemu_delete(device);
    return good;
}

}  // namespace

bool ParseEvemuProfile(const std::string& text, PadProfile& profile, std::string& error)
{
    int line = 0;
    if (ReadDescription(text, profile, error, line))
        return true;
    error = "line " + std::to_string(line) + ": " + error;
    return false;
}

bool ParseEvemuProfile(const std::string& text, const std::string& path, PadProfile& profile, std::string& error)
{
    int line = 0;
    if (ReadDescription(text, profile, error, line))
        return true;
    error = path + ":" + std::to_string(line) + ": " + error;
    return false;
}

// Needs a profile whose axes are already filled in, since [rest] is checked against them. [pad]
// and [labels] are allowed but not read here; ParsePadLabels reads them. Keys applied before a
// failing one stay applied.
bool ApplyPadKeyFile(const std::string& text, PadProfile& profile, std::string& error)
{
    KeyFile keys;
    if (!LoadKeyFile(text, keys, error) || !OnlyGroups(keys, {"pad", "device", "labels", "rest"}, error))
        return false;
    const bool device = EachKey(keys, "device", [&](const std::string& key, const std::string& value) {
        if (key == "phys")
            profile.phys = value;
        else if (key == "uniq")
            profile.uniq = value;
        else
            return Fail(error, "[device] has no key " + key);
        return true;
    });
    return device && EachKey(keys, "rest", [&](const std::string& key, const std::string& value) {
               int code = 0;
               long rest = 0;
               if (!EvdevCode(key, EV_ABS, code))
                   return Fail(error, "[rest] " + key + " is no ABS_ name");
               // Points into profile.axes, which keeps its size here, so writing the rest value
               // through it changes the profile itself.
               PadAxis* axis = nullptr;
               for (PadAxis& each : profile.axes)
                   axis = each.code == code ? &each : axis;
               if (axis == nullptr)
                   return Fail(error, "[rest] " + key + ": the pad has no such axis");
               if (!VpadNumber(value, axis->minimum, axis->maximum, rest))
                   return Fail(error, "[rest] " + key + "=" + value + " is outside " + std::to_string(axis->minimum) +
                                          ".." + std::to_string(axis->maximum));
               axis->rest = static_cast<int>(rest);
               return true;
           });
}

bool LoadPadProfile(const std::string& folder, const std::string& stem, PadProfile& profile, std::string& error)
{
    const std::string base = folder + "/" + stem;
    std::string text;
    if (!ReadWhole(base + ".evemu", text))
        return Fail(error, "can't read profile " + base + ".evemu");
    if (!ParseEvemuProfile(text, base + ".evemu", profile, error))
        return false;
    // The key file is optional: one that can't be read is passed over, but one that is read must
    // be valid. Its errors get their path here, while ParseEvemuProfile has already added its own.
    if (ReadWhole(base + ".ini", text) && !ApplyPadKeyFile(text, profile, error))
        return Fail(error, base + ".ini: " + error);
    return true;
}

// Looks only at [pad] title and [labels]; other groups are neither read nor refused. Without a
// title, labels.title keeps its default.
bool ParsePadLabels(const std::string& text, PadLabels& labels, std::string& error)
{
    labels = PadLabels{};
    KeyFile keys;
    if (!LoadKeyFile(text, keys, error))
        return false;
    gchar* title = g_key_file_get_string(keys.file, "pad", "title", nullptr);
    if (title != nullptr)
        labels.title = title;
    g_free(title);
    return EachKey(keys, "labels", [&](const std::string& key, const std::string& value) {
        int code = 0;
        if (EvdevCode(key, EV_KEY, code))
            labels.keys[code] = value;
        else if (EvdevCode(key, EV_ABS, code))
            labels.axes[code] = value;
        else
            return Fail(error, "[labels] " + key + " is no KEY_, BTN_ or ABS_ name");
        return true;
    });
}

bool PlainPadProfile(int axes, int buttons, int hats, int balls, const std::string& name, PadProfile& profile,
                     std::string& error)
{
    profile = PadProfile{};
    profile.name = name;
    profile.bustype = BUS_VIRTUAL;
    // Hat codes are stepped over, so a 17th axis gets 0x18, the code after ABS_HAT3Y. The loop
    // ends before ABS_MAX, which leaves room for 55 axes, the count the error below then reports.
    for (int code = ABS_X; code < ABS_MAX && static_cast<int>(profile.axes.size()) < axes; ++code) {
        if (IsHatCode(code))
            continue;
        PadAxis axis;
        axis.code = code;
        axis.minimum = PLAIN_AXIS_MIN;
        axis.maximum = PLAIN_AXIS_MAX;
        profile.axes.push_back(axis);
    }
    if (static_cast<int>(profile.axes.size()) < axes)
        return Fail(error, "a kernel device has at most " + std::to_string(profile.axes.size()) + " axes");
    if (buttons > KEY_MAX - BTN_JOYSTICK)
        return Fail(error, "a kernel device has at most " + std::to_string(KEY_MAX - BTN_JOYSTICK) +
                               " buttons from BTN_JOYSTICK up");
    for (int n = 0; n < buttons; ++n)
        profile.keys.push_back(BTN_JOYSTICK + n);
    if (hats > HAT_COUNT)
        return Fail(error, "a kernel device has at most 4 hats");
    // Hat n takes the pair ABS_HAT0X + 2n and the code after it, so hat 1 is 0x12 and 0x13. One
    // PadAxis serves for both, with only its code changed between the pushes.
    for (int n = 0; n < hats; ++n) {
        PadAxis axis;
        axis.minimum = -1;
        axis.maximum = 1;
        axis.code = ABS_HAT0X + 2 * n;
        profile.axes.push_back(axis);
        axis.code = ABS_HAT0Y + 2 * n;
        profile.axes.push_back(axis);
    }
    // Hats were appended last, yet axes past the 16th have higher codes than theirs; sorting
    // restores the code order.
    std::sort(profile.axes.begin(), profile.axes.end(),
              [](const PadAxis& a, const PadAxis& b) { return a.code < b.code; });
    // The drivers count one ball at most, for REL_X and REL_Y.
    if (balls > 0)
        profile.rel = {REL_X, REL_Y};
    return true;
}

// Counts the codes from BTN_JOYSTICK up first, then the lower ones, with seen running on across
// both passes. With keys 30, 0x130 and 0x131, button 0 is 0x130, button 1 is 0x131 and button 2 is
// 30.
int PadButtonCode(const PadProfile& profile, int n)
{
    if (n < 0)
        return -1;
    int seen = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int code : profile.keys) {
            const bool high = code >= BTN_JOYSTICK;
            if (high == (pass == 0) && seen++ == n)
                return code;
        }
    }
    return -1;
}

int PadAxisCode(const PadProfile& profile, int n)
{
    int seen = 0;
    for (const PadAxis& axis : profile.axes)
        if (!IsHatCode(axis.code) && seen++ == n)
            return axis.code;
    return -1;
}

// A hat counts if the pad has either of its axes, and missing hats take no number: on a pad with
// only ABS_HAT1X and ABS_HAT1Y, hat 0 is ABS_HAT1X. The X code is returned even if only Y exists;
// callers add 1 for Y.
int PadHatCode(const PadProfile& profile, int n)
{
    int seen = 0;
    for (int code = ABS_HAT0X; code <= ABS_HAT3Y; code += 2) {
        if (PadAxisInfo(profile, code) == nullptr && PadAxisInfo(profile, code + 1) == nullptr)
            continue;
        if (seen++ == n)
            return code;
    }
    return -1;
}

// The pointer leads into the profile's own vector, so it holds only while the profile lives and
// its axes aren't added to or reordered.
const PadAxis* PadAxisInfo(const PadProfile& profile, int code)
{
    for (const PadAxis& axis : profile.axes)
        if (axis.code == code)
            return &axis;
    return nullptr;
}

// Right only while profile.keys is ascending; code that adds keys must keep that order.
bool PadHasKey(const PadProfile& profile, int code)
{
    return std::binary_search(profile.keys.begin(), profile.keys.end(), code);
}
