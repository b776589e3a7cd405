/*
 * Turns scenario text into pads, refused indices, a loop period and a timeline of commands.
 * ParseVpadScenario goes line by line and hands what follows "at <frame>" to ParseVpadCommand,
 * which serves equally for a lone command line; that one finds the word in a table and lets
 * ParseNumbers check the ranges. The first error ends the parse with its reason, and the output
 * may then be partly filled. Checks that need the whole scenario run after the last line, followed
 * by the sort into frame order.
 */
#include "vpad_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

constexpr long AXIS_MIN = -32768;
constexpr long AXIS_MAX = 32767;
constexpr long HAT_MAX = 15;        // SDL's hat bits: up 1, right 2, down 4, left 8
constexpr long NUMBER_MAX = 255;    // SDL 1.2 events carry 8-bit numbers
constexpr long KEY_MAX = 65535;
constexpr long PARTS_MAX = 255;

// Takes a whole decimal word within low..high: "12" passes, "12x" fails because strtol stops at
// the x. On failure `out` keeps its old value.
bool ToLong(const std::string& word, long low, long high, long& out)
{
    // strtol reads an empty word as 0 with nothing left over, so it would pass as a number.
    if (word.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so a stale value would refuse a good
    // number. Where the limit is LONG_MAX, errno is also the only sign of overflow: the clamped
    // result lies within the range.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Splits at any whitespace, so the \r of a CRLF line never ends up in a word.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The text after the first `skip` words, outer blanks removed.
std::string Rest(const std::string& line, int skip)
{
    std::size_t at = 0;
    // Each round moves `at` past one word. For "at 5 button 0 2 1" and skip 2 it stops at 2, then
    // at 4, and the result is "button 0 2 1". Blanks inside the remaining text stay as they are,
    // which names and paths rely on.
    for (int i = 0; i < skip; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return "";
    }
    const std::size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string::npos)
        return "";
    const std::size_t end = line.find_last_not_of(" \t\r");
    return line.substr(begin, end - begin + 1);
}

// Returns false so that a caller can set the reason and leave in one statement.
bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

struct Operation {
    const char* word;
    VpadOp op;
    // -1 stands for free text instead: the rest of the line, at least one character.
    int numbers;   // how many integers follow
};

constexpr Operation OPERATIONS[] = {
    {"button", VpadOp::Button, 3}, {"axis", VpadOp::Axis, 3}, {"hat", VpadOp::Hat, 3},
    {"detach", VpadOp::Detach, 1}, {"quit", VpadOp::Quit, 0}, {"key", VpadOp::Key, 1},
    {"snap", VpadOp::Snap, -1},    {"sync", VpadOp::Sync, -1},
};

// Reads words[1] onward without looking at the size, so the caller must have matched the word
// count to the operation first. "button 0 2 1" gives pad 0, number 2, value 1.
bool ParseNumbers(VpadOp op, const std::vector<std::string>& words, VpadCommand& command, std::string& error)
{
    long n[3] = {0, 0, 0};
    // Only keeps the cast to int below exact; whether the pad exists is checked in
    // ParseVpadScenario, once all pads are known.
    const long padMax = INT_MAX;
    switch (op) {
    case VpadOp::Button:
        if (!ToLong(words[1], 0, padMax, n[0]) || !ToLong(words[2], 0, NUMBER_MAX, n[1]) ||
            !ToLong(words[3], 0, 1, n[2]))
            return Fail(error, "button wants <pad> <0..255> <0|1>");
        break;
    case VpadOp::Axis:
        if (!ToLong(words[1], 0, padMax, n[0]) || !ToLong(words[2], 0, NUMBER_MAX, n[1]) ||
            !ToLong(words[3], AXIS_MIN, AXIS_MAX, n[2]))
            return Fail(error, "axis wants <pad> <0..255> <-32768..32767>");
        break;
    case VpadOp::Hat:
        if (!ToLong(words[1], 0, padMax, n[0]) || !ToLong(words[2], 0, NUMBER_MAX, n[1]) ||
            !ToLong(words[3], 0, HAT_MAX, n[2]))
            return Fail(error, "hat wants <pad> <0..255> <0..15>");
        break;
    case VpadOp::Detach:
        if (!ToLong(words[1], 0, padMax, n[0]))
            return Fail(error, "detach wants <pad>");
        break;
    case VpadOp::Key:
        // Goes to n[1], not n[0], because the key symbol belongs in command.number; pad and value
        // stay 0.
        if (!ToLong(words[1], 0, KEY_MAX, n[1]))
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

// A pad's name may carry any byte but NUL as \xHH, and a backslash as \\.
bool UnescapeName(const std::string& text, std::string& name)
{
    name.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            name += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            // The two digits after \x are read as hex: \x41 gives byte 65, an 'A'. The i += 3
            // below and the loop's own step together pass all four characters.
            const char byte = static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // The attach functions take the name as a C string, which a NUL byte would cut short.
            if (byte == '\0')
                return false;
            name += byte;
            i += 3;
        } else {
            // A lone backslash at the end, or one before anything else, is an error rather than
            // copied through.
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseVpadCommand(const std::string& line, VpadCommand& command, std::string& error)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return Fail(error, "empty command");
    for (const Operation& operation : OPERATIONS) {
        if (words[0] != operation.word)
            continue;
        // Clears fields left from an earlier use of the same object. An unknown word never gets
        // here and leaves `command` untouched.
        command = VpadCommand{};
        command.op = operation.op;
        if (operation.numbers < 0) {
            // Taken from the line, not from `words`, so that a path with blanks survives whole.
            command.text = Rest(line, 1);
            if (command.text.empty())
                return Fail(error, words[0] + " wants an argument");
            return true;
        }
        // The extra one is the command word itself. An exact match refuses surplus words and makes
        // the indexing in ParseNumbers valid.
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
        // Counted before blank and comment lines are skipped, so the number matches the file.
        ++number;
        // A '#' ends the line even inside a name or path. A name can still hold one as \x23, since
        // escapes are resolved after this cut.
        const std::string line = raw.substr(0, raw.find('#'));
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (words[0] == "pad") {
            long n[4];
            // The size test comes first, so words[i + 1] is read only when it exists.
            for (int i = 0; i < 4; ++i)
                if (static_cast<int>(words.size()) <= i + 1 || !ToLong(words[i + 1], 0, PARTS_MAX, n[i]))
                    return Fail(error, where + "pad wants <axes> <buttons> <hats> <balls> <name...>");
            VpadPadSpec pad{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                            static_cast<int>(n[3]), ""};
            // Skips "pad" and its four numbers. Trimming happens before unescaping, so a name can
            // end in a blank written as \x20.
            if (!UnescapeName(Rest(line, 5), pad.name))
                return Fail(error, where + "a pad's name takes only \\xHH (not 00) and \\\\ escapes");
            if (pad.name.empty())
                return Fail(error, where + "pad wants a name");
            scenario.pads.push_back(pad);
        } else if (words[0] == "refuse") {
            long index = 0;
            if (words.size() != 2 || !ToLong(words[1], 0, INT_MAX, index))
                return Fail(error, where + "refuse wants <index>");
            scenario.refused.push_back(static_cast<int>(index));
        } else if (words[0] == "loop") {
            // The minimum is 1 because 0 means no repetition; a later loop line replaces an
            // earlier one.
            if (words.size() != 2 || !ToLong(words[1], 1, LONG_MAX, scenario.loop))
                return Fail(error, where + "loop wants a period of at least 1 frame");
        } else if (words[0] == "at") {
            VpadTimed timed;
            if (words.size() < 3 || !ToLong(words[1], 0, LONG_MAX, timed.frame))
                return Fail(error, where + "at wants <frame> <command>");
            if (!ParseVpadCommand(Rest(line, 2), timed.command, why))
                return Fail(error, where + why);
            scenario.timeline.push_back(timed);
        } else {
            return Fail(error, where + "unknown directive '" + words[0] + "'");
        }
    }
    // Checked only now, so a pad or the loop period may stand below the commands that depend on
    // it.
    for (const VpadTimed& timed : scenario.timeline) {
        const VpadCommand& c = timed.command;
        // The other operations leave pad at 0, so without this filter a scenario with no pads
        // could not even quit.
        const bool onPad = c.op == VpadOp::Button || c.op == VpadOp::Axis || c.op == VpadOp::Hat ||
                           c.op == VpadOp::Detach;
        if (onPad && c.pad >= static_cast<int>(scenario.pads.size()))
            return Fail(error, "pad " + std::to_string(c.pad) + " is used but not declared");
        // The period itself is still allowed: with loop 60, frame 60 passes and 61 fails.
        if (scenario.loop > 0 && timed.frame > scenario.loop)
            return Fail(error, "frame " + std::to_string(timed.frame) + " lies beyond the loop period");
    }
    // Stable, so commands of the same frame keep their file order, such as a press followed by its
    // release.
    std::stable_sort(scenario.timeline.begin(), scenario.timeline.end(),
                     [](const VpadTimed& a, const VpadTimed& b) { return a.frame < b.frame; });
    return true;
}
