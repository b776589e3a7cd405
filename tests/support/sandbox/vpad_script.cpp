/*
 * Parses the text of a scenario into its pads, refused indexes, loop period and a timeline of
 * commands sorted by frame. ParseVpadScenario takes the text line by line, sending pad and profile
 * lines to ParsePadLine and the command after `at <frame>` to ParseVpadCommand, which can also be
 * called for a single command. That one finds the word in a table and checks the word count before
 * ParseNumbers indexes the words. Pad numbers and frames are checked against the whole scenario
 * only after the last line, so declarations may stand below their use.
 */
#include "vpad_script.h"

#include <linux/input.h>

#include <algorithm>
#include <climits>
#include <sstream>

#include "evdev_codes.h"
#include "vpad_profile.h"
#include "vpad_words.h"

namespace {

// These limits are long because VpadNumber parses into long; they all fit an int, so the casts to
// int further down lose nothing.
constexpr long AXIS_MIN = -32768;
constexpr long AXIS_MAX = 32767;
constexpr long HAT_MAX = 15;      // SDL's hat bits: up 1, right 2, down 4, left 8
constexpr long NUMBER_MAX = 255;  // SDL 1.2 events carry 8-bit numbers
constexpr long KEY_SYMBOL_MAX = 65535;
constexpr long PARTS_MAX = 255;

bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// One command word and the form of its arguments. Two words may share an op, as detach and unplug
// do.
struct Operation {
    const char* word;
    VpadOp op;
    int numbers;  // how many integers follow; -1: a text, -2: a pad and a text
};

constexpr Operation OPERATIONS[] = {
    {"button", VpadOp::Button, 3},  {"axis", VpadOp::Axis, 3},     {"hat", VpadOp::Hat, 3},
    {"detach", VpadOp::Unplug, 1},  {"unplug", VpadOp::Unplug, 1}, {"plug", VpadOp::Plug, 1},
    {"evkey", VpadOp::EvKey, 3},    {"evabs", VpadOp::EvAbs, 3},   {"quit", VpadOp::Quit, 0},
    {"key", VpadOp::Key, 1},        {"snap", VpadOp::Snap, -1},    {"sync", VpadOp::Sync, -1},
    {"replay", VpadOp::Replay, -2},
};

// Needs the word count already checked, as words[1] to words[3] are read without a look at the
// size. The slots are pad, number and value, so `axis 0 2 -500` gives pad 0, number 2, value -500.
// What a command doesn't use stays 0, and command is written only when every number is good.
bool ParseNumbers(VpadOp op, const std::vector<std::string>& words, VpadCommand& command, std::string& error)
{
    long n[3] = {0, 0, 0};
    // A pad number only has to fit an int here; whether such a pad is declared is known to
    // ParseVpadScenario alone.
    const long padMax = INT_MAX;
    switch (op) {
    case VpadOp::Button:
        if (!VpadNumber(words[1], 0, padMax, n[0]) || !VpadNumber(words[2], 0, NUMBER_MAX, n[1]) ||
            !VpadNumber(words[3], 0, 1, n[2]))
            return Fail(error, "button wants <pad> <0..255> <0|1>");
        break;
    case VpadOp::Axis:
        if (!VpadNumber(words[1], 0, padMax, n[0]) || !VpadNumber(words[2], 0, NUMBER_MAX, n[1]) ||
            !VpadNumber(words[3], AXIS_MIN, AXIS_MAX, n[2]))
            return Fail(error, "axis wants <pad> <0..255> <-32768..32767>");
        break;
    case VpadOp::Hat:
        if (!VpadNumber(words[1], 0, padMax, n[0]) || !VpadNumber(words[2], 0, NUMBER_MAX, n[1]) ||
            !VpadNumber(words[3], 0, HAT_MAX, n[2]))
            return Fail(error, "hat wants <pad> <0..255> <0..15>");
        break;
    case VpadOp::Unplug:
    case VpadOp::Plug:
        if (!VpadNumber(words[1], 0, padMax, n[0]))
            return Fail(error, words[0] + " wants <pad>");
        break;
    case VpadOp::EvKey: {
        int code = 0;
        if (!VpadNumber(words[1], 0, padMax, n[0]) || !EvdevCode(words[2], EV_KEY, code) ||
            !VpadNumber(words[3], 0, 2, n[2]))
            return Fail(error, "evkey wants <pad> <KEY_ or BTN_ name, or code> <0|1|2>");
        n[1] = code;
        break;
    }
    case VpadOp::EvAbs: {
        int code = 0;
        if (!VpadNumber(words[1], 0, padMax, n[0]) || !EvdevCode(words[2], EV_ABS, code) ||
            !VpadNumber(words[3], INT_MIN, INT_MAX, n[2]))
            return Fail(error, "evabs wants <pad> <ABS_ name, or code> <value>");
        n[1] = code;
        break;
    }
    case VpadOp::Key:
        // The symbol goes into number, not pad, so that pad stays 0 for a command that addresses
        // none.
        if (!VpadNumber(words[1], 0, KEY_SYMBOL_MAX, n[1]))
            return Fail(error, "key wants a key symbol number 0..65535");
        break;
    default:
        break;
    }
    command.pad = static_cast<int>(n[0]);
    command.number = static_cast<int>(n[1]);
    command.value = static_cast<int>(n[2]);
    return true;
}

constexpr const char* NAME_ESCAPES = "a pad's name takes only \\xHH (not 00) and \\\\ escapes";

// `pad <axes> <buttons> <hats> <balls> <name...>` or `profile <stem> [name...]`, after any `later`.
bool ParsePadLine(const std::string& line, const std::vector<std::string>& words, std::size_t first, VpadPadSpec& pad,
                  std::string& error)
{
    // first is 1 after `later` and 0 otherwise, and shifts every position: in `later pad 2 4 1 0
    // My Pad` the counts are words 2 to 5 and the name is what follows the first six words.
    const int skip = static_cast<int>(first);
    if (words[first] == "profile") {
        if (words.size() < first + 2)
            return Fail(error, "profile wants <stem> [name...]");
        pad.profile = words[first + 1];
        // The stem becomes part of a file name, to which LoadPadProfile adds folder and extension,
        // so a slash or a dot is refused.
        if (pad.profile.find_first_of("/.") != std::string::npos)
            return Fail(error, "a profile stem is a file name without folder or extension");
        // The name may be left out here, unlike on a pad line.
        if (!VpadUnescape(VpadRest(line, skip + 2), pad.name))
            return Fail(error, NAME_ESCAPES);
        return true;
    }
    long n[4];
    for (std::size_t i = 0; i < 4; ++i)
        if (words.size() <= first + i + 1 || !VpadNumber(words[first + i + 1], 0, PARTS_MAX, n[i]))
            return Fail(error, "pad wants <axes> <buttons> <hats> <balls> <name...>");
    pad.axes = static_cast<int>(n[0]);
    pad.buttons = static_cast<int>(n[1]);
    pad.hats = static_cast<int>(n[2]);
    pad.balls = static_cast<int>(n[3]);
    if (!VpadUnescape(VpadRest(line, skip + 5), pad.name))
        return Fail(error, NAME_ESCAPES);
    if (pad.name.empty())
        return Fail(error, "pad wants a name");
    // The shape is thrown away. Building it makes counts no kernel device can have fail here,
    // where the caller can still add the line number.
    PadProfile shape;
    return PlainPadProfile(pad.axes, pad.buttons, pad.hats, pad.balls, pad.name, shape, error);
}

}  // namespace

// ParseVpadScenario checks the pad number only of ops listed here, so a new op that addresses a
// pad has to be added or an undeclared pad goes unnoticed.
bool IsVpadPadCommand(const VpadCommand& c)
{
    return c.op == VpadOp::Button || c.op == VpadOp::Axis || c.op == VpadOp::Hat || c.op == VpadOp::Unplug ||
           c.op == VpadOp::Plug || c.op == VpadOp::EvKey || c.op == VpadOp::EvAbs || c.op == VpadOp::Replay;
}

// The command is reset once its word is known; an empty or unknown one leaves it untouched.
bool ParseVpadCommand(const std::string& line, VpadCommand& command, std::string& error)
{
    const std::vector<std::string> words = VpadWords(line);
    if (words.empty())
        return Fail(error, "empty command");
    for (const Operation& operation : OPERATIONS) {
        if (words[0] != operation.word)
            continue;
        command = VpadCommand{};
        command.op = operation.op;
        // Has to come before the test for negative numbers below, which -2 would also meet. Three
        // words or more mean the text isn't empty.
        if (operation.numbers == -2) {
            long pad = 0;
            command.text = VpadRest(line, 2);
            if (words.size() < 3 || !VpadNumber(words[1], 0, INT_MAX, pad))
                return Fail(error, words[0] + " wants <pad> <file>");
            command.pad = static_cast<int>(pad);
            command.number = -1;  // not read yet
            return true;
        }
        if (operation.numbers < 0) {
            command.text = VpadRest(line, 1);
            if (command.text.empty())
                return Fail(error, words[0] + " wants an argument");
            return true;
        }
        // The count must match exactly, so extra words are refused too: `button 0 3 1` is 4 words,
        // 3 numbers and the command itself.
        if (static_cast<int>(words.size()) != operation.numbers + 1)
            return Fail(error, words[0] + " wants " + std::to_string(operation.numbers) + " numbers");
        return ParseNumbers(operation.op, words, command, error);
    }
    return Fail(error, "unknown command '" + words[0] + "'");
}

bool ParseVpadScenario(const std::string& text, VpadScenario& scenario, std::string& error)
{
    scenario = VpadScenario{};
    std::istringstream in(text);
    int number = 0;
    std::string why;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        // Everything from the first # is a comment, even inside a name, where the character has to
        // be written \x23.
        const std::string line = raw.substr(0, raw.find('#'));
        const std::vector<std::string> words = VpadWords(line);
        if (words.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        const bool later = words[0] == "later";
        const std::size_t first = later ? 1 : 0;
        if (words.size() > first && (words[first] == "pad" || words[first] == "profile")) {
            VpadPadSpec pad;
            pad.later = later;
            if (!ParsePadLine(line, words, first, pad, why))
                return Fail(error, where + why);
            // A pad's number is its place among the pad and profile lines, from 0, with the
            // `later` ones counted in.
            scenario.pads.push_back(pad);
        } else if (later) {
            return Fail(error, where + "later wants a pad or profile line");
        } else if (words[0] == "refuse") {
            long index = 0;
            if (words.size() != 2 || !VpadNumber(words[1], 0, INT_MAX, index))
                return Fail(error, where + "refuse wants <index>");
            scenario.refused.push_back(static_cast<int>(index));
        } else if (words[0] == "loop") {
            if (words.size() != 2 || !VpadNumber(words[1], 1, LONG_MAX, scenario.loop))
                return Fail(error, where + "loop wants a period of at least 1 frame");
        } else if (words[0] == "at") {
            VpadTimed timed;
            if (words.size() < 3 || !VpadNumber(words[1], 0, LONG_MAX, timed.frame))
                return Fail(error, where + "at wants <frame> <command>");
            if (!ParseVpadCommand(VpadRest(line, 2), timed.command, why))
                return Fail(error, where + why);
            scenario.timeline.push_back(timed);
        } else {
            return Fail(error, where + "unknown directive '" + words[0] + "'");
        }
    }
    // Done after the last line, when all pads and the loop period are known. With two pads
    // declared, 0 and 1 pass and 2 fails; with `loop 60`, frame 60 still passes and 61 fails.
    for (const VpadTimed& timed : scenario.timeline) {
        const VpadCommand& c = timed.command;
        if (IsVpadPadCommand(c) && c.pad >= static_cast<int>(scenario.pads.size()))
            return Fail(error, "pad " + std::to_string(c.pad) + " is used but not declared");
        if (scenario.loop > 0 && timed.frame > scenario.loop)
            return Fail(error, "frame " + std::to_string(timed.frame) + " lies beyond the loop period");
    }
    // Lines may stand in any order of frames. The sort is stable so that commands of one frame
    // keep the order of the file, such as a press and then its release.
    std::stable_sort(scenario.timeline.begin(), scenario.timeline.end(),
                     [](const VpadTimed& a, const VpadTimed& b) { return a.frame < b.frame; });
    return true;
}
