/*
 * Builds pad descriptions, either from text with one directive per line or from bare counts of
 * axes, buttons, hats and balls, and looks things up in them. ParsePadProfile and PlainPadProfile
 * both leave keys and axes in ascending code order, and the lookups rely on it: PadHasKey searches
 * by halves, and the numbered lookups count through the lists. PadButtonCode, PadAxisCode and
 * PadHatCode turn an index from 0 into an evdev code, or -1 if there is none.
 */
#include "vpad_profile.h"

#include <linux/input.h>

#include <algorithm>
#include <climits>
#include <sstream>

#include "evdev_codes.h"
#include "vpad_words.h"

namespace {

// The full range of a signed 16-bit value.
constexpr int PLAIN_AXIS_MIN = -32768;
constexpr int PLAIN_AXIS_MAX = 32767;
constexpr int HAT_COUNT = 4;

// The lists end with a null pointer because their length is lost when they are passed on as plain
// pointers.
constexpr const char* KEY_PREFIXES[] = {"KEY_", "BTN_", nullptr};
constexpr const char* ABS_PREFIXES[] = {"ABS_", nullptr};
constexpr const char* REL_PREFIXES[] = {"REL_", nullptr};
constexpr const char* FF_PREFIXES[] = {"FF_", nullptr};
constexpr const char* PROP_PREFIXES[] = {"INPUT_PROP_", nullptr};

// Returns false so that a caller can set the reason and leave in one statement.
bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

bool IsHatCode(int code)
{
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

// Both limits must fit an int, as the result is narrowed to one. out is left alone when the word
// is refused.
bool ToInt(const std::string& word, long low, long high, int& out)
{
    long value = 0;
    if (!VpadNumber(word, low, high, value, 0))
        return false;
    out = static_cast<int>(value);
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// \xHH is any byte, \\ a backslash.
bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // An escape needs an x and two digits after the backslash, so "\x4" at the end of the text
        // fails, as does any other letter.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return false;
        const int high = HexDigit(text[i + 2]);
        const int low = HexDigit(text[i + 3]);
        if (high < 0 || low < 0)
            return false;
        // For "\x41" this is 4 * 16 + 1 = 65, the letter A.
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return true;
}

// Adds to the codes already there, so several lines of one kind build a single list. Word 0 is the
// directive and is skipped; a line with no codes after it is refused.
bool AddCodes(const std::vector<std::string>& words, const char* const* prefixes, int max, std::vector<int>& codes)
{
    for (std::size_t i = 1; i < words.size(); ++i) {
        int code = 0;
        if (!EvdevCode(words[i], prefixes, max, code))
            return false;
        codes.push_back(code);
    }
    // PadHasKey needs the order, and PadButtonCode would count a code given twice as two buttons.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return words.size() > 1;
}

// Expects the directive, code, minimum, maximum, fuzz, flat, resolution and rest, in that order
// and none left out. The profile changes only if the whole line is good.
bool ParseAxis(const std::vector<std::string>& words, PadProfile& profile)
{
    PadAxis axis;
    if (words.size() != 8 || !EvdevCode(words[1], ABS_PREFIXES, ABS_MAX, axis.code) ||
        !ToInt(words[2], INT_MIN, INT_MAX, axis.minimum) || !ToInt(words[3], INT_MIN, INT_MAX, axis.maximum) ||
        !ToInt(words[4], 0, INT_MAX, axis.fuzz) || !ToInt(words[5], 0, INT_MAX, axis.flat) ||
        !ToInt(words[6], 0, INT_MAX, axis.resolution) || !ToInt(words[7], INT_MIN, INT_MAX, axis.rest))
        return false;
    // With a range of 0 to 255, a rest of 128 is accepted and 300 refused.
    if (axis.minimum > axis.maximum || axis.rest < axis.minimum || axis.rest > axis.maximum)
        return false;
    for (const PadAxis& other : profile.axes)
        if (other.code == axis.code)
            return false;
    profile.axes.push_back(axis);
    // PadAxisCode numbers axes by their place in this list, so the order of lines in the text
    // doesn't matter.
    std::sort(profile.axes.begin(), profile.axes.end(),
              [](const PadAxis& a, const PadAxis& b) { return a.code < b.code; });
    return true;
}

}  // namespace

// Starts from an empty profile and stops at the first bad line. On failure the profile may be
// partly filled, so use it only when this returns true.
bool ParsePadProfile(const std::string& text, PadProfile& profile, std::string& error)
{
    profile = PadProfile{};
    std::istringstream in(text);
    int number = 0;
    bool named = false;
    bool identified = false;
    for (std::string raw; std::getline(in, raw);) {
        // Blank and comment lines count too, so the number in an error matches the text.
        ++number;
        const std::vector<std::string> words = VpadWords(raw);
        if (words.empty() || words[0][0] == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::string& directive = words[0];
        // A name may hold '#': only whole comment lines are comments there.
        const std::string line = directive == "name" ? raw : raw.substr(0, raw.find('#'));
        bool good = true;
        if (directive == "name") {
            good = Unescape(VpadRest(line, 1), profile.name);
            named = true;
        } else if (directive == "phys") {
            good = Unescape(VpadRest(line, 1), profile.phys);
        } else if (directive == "uniq") {
            good = Unescape(VpadRest(line, 1), profile.uniq);
        } else if (directive == "id") {
            // Split again from the line without its trailing comment, or the comment's words would
            // upset the count of five.
            const std::vector<std::string> id = VpadWords(line);
            good = id.size() == 5 && ToInt(id[1], 0, 0xffff, profile.bustype) &&
                   ToInt(id[2], 0, 0xffff, profile.vendor) && ToInt(id[3], 0, 0xffff, profile.product) &&
                   ToInt(id[4], 0, 0xffff, profile.version);
            identified = true;
        } else if (directive == "keys") {
            good = AddCodes(VpadWords(line), KEY_PREFIXES, KEY_MAX, profile.keys);
        } else if (directive == "abs") {
            good = ParseAxis(VpadWords(line), profile);
        } else if (directive == "rel") {
            good = AddCodes(VpadWords(line), REL_PREFIXES, REL_MAX, profile.rel);
        } else if (directive == "ff") {
            good = AddCodes(VpadWords(line), FF_PREFIXES, FF_MAX, profile.ff);
        } else if (directive == "props") {
            good = AddCodes(VpadWords(line), PROP_PREFIXES, INPUT_PROP_MAX, profile.props);
        } else {
            return Fail(error, where + "unknown directive '" + directive + "'");
        }
        if (!good)
            return Fail(error, where + "bad " + directive + " line");
    }
    // Name and id lines are required; all other directives may be left out.
    if (!named)
        return Fail(error, "no name line");
    if (!identified)
        return Fail(error, "no id line");
    return true;
}

bool PlainPadProfile(int axes, int buttons, int hats, int balls, const std::string& name, PadProfile& profile,
                     std::string& error)
{
    profile = PadProfile{};
    profile.name = name;
    profile.bustype = BUS_VIRTUAL;
    // Codes are handed out from ABS_X up, leaving the hat codes 16 to 23 free: of 18 axes, the
    // first 16 get codes 0 to 15 and the last two 24 and 25.
    for (int code = ABS_X; code < ABS_MAX && static_cast<int>(profile.axes.size()) < axes; ++code) {
        if (IsHatCode(code))
            continue;
        PadAxis axis;
        axis.code = code;
        axis.minimum = PLAIN_AXIS_MIN;
        axis.maximum = PLAIN_AXIS_MAX;
        profile.axes.push_back(axis);
    }
    // Here the loop ran out of codes, so the list's size is the limit itself.
    if (static_cast<int>(profile.axes.size()) < axes)
        return Fail(error, "a kernel device has at most " + std::to_string(profile.axes.size()) + " axes");
    if (buttons > KEY_MAX - BTN_JOYSTICK)
        return Fail(error, "a kernel device has at most " + std::to_string(KEY_MAX - BTN_JOYSTICK) +
                               " buttons from BTN_JOYSTICK up");
    // Added in ascending order, so the keys need no sorting for PadHasKey.
    for (int n = 0; n < buttons; ++n)
        profile.keys.push_back(BTN_JOYSTICK + n);
    if (hats > HAT_COUNT)
        return Fail(error, "a kernel device has at most 4 hats");
    for (int n = 0; n < hats; ++n) {
        PadAxis axis;
        axis.minimum = -1;
        axis.maximum = 1;
        // Each hat takes two neighbouring codes, X then Y: hat 2 gets 20 and 21.
        axis.code = ABS_HAT0X + 2 * n;
        profile.axes.push_back(axis);
        axis.code = ABS_HAT0Y + 2 * n;
        profile.axes.push_back(axis);
    }
    // Hats were added last, but their codes lie below those of axes past the sixteenth.
    std::sort(profile.axes.begin(), profile.axes.end(),
              [](const PadAxis& a, const PadAxis& b) { return a.code < b.code; });
    // The drivers count one ball at most, for REL_X and REL_Y.
    if (balls > 0)
        profile.rel = {REL_X, REL_Y};
    return true;
}

// Buttons from BTN_JOYSTICK (288) up are numbered first, then the lower codes: for keys 30, 288
// and 304, button 0 is 288, button 1 is 304 and button 2 is 30.
int PadButtonCode(const PadProfile& profile, int n)
{
    if (n < 0)
        return -1;
    int seen = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int code : profile.keys) {
            const bool high = code >= BTN_JOYSTICK;
            // seen advances only for codes that belong to the current pass, as && stops before it
            // otherwise.
            if (high == (pass == 0) && seen++ == n)
                return code;
        }
    }
    return -1;
}

// Hat codes are passed over without being counted. A negative n matches nothing and gives -1.
int PadAxisCode(const PadProfile& profile, int n)
{
    int seen = 0;
    for (const PadAxis& axis : profile.axes)
        if (!IsHatCode(axis.code) && seen++ == n)
            return axis.code;
    return -1;
}

int PadHatCode(const PadProfile& profile, int n)
{
    int seen = 0;
    for (int code = ABS_HAT0X; code <= ABS_HAT3Y; code += 2) {
        // Half a hat is enough to count as one; the X code is returned even if only Y is present.
        if (PadAxisInfo(profile, code) == nullptr && PadAxisInfo(profile, code + 1) == nullptr)
            continue;
        if (seen++ == n)
            return code;
    }
    return -1;
}

// The pointer leads into the profile itself and lasts only while its axes list is unchanged; null
// if the code isn't there.
const PadAxis* PadAxisInfo(const PadProfile& profile, int code)
{
    for (const PadAxis& axis : profile.axes)
        if (axis.code == code)
            return &axis;
    return nullptr;
}

bool PadHasKey(const PadProfile& profile, int code)
{
    // Works only on sorted keys; a list filled by other means must be sorted first.
    return std::binary_search(profile.keys.begin(), profile.keys.end(), code);
}
