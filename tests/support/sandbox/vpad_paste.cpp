/*
 * Gets a user's evemu or evtest text ready for use as evemu text: it reads the file up to a size
 * limit, strips what pasting added, and rewrites evtest output as an evemu description with its
 * events. CleanPaste and EvtestToEvemu both return a list of line numbers beside their text, one
 * entry per line written, so a later complaint can point at the line the user gave. EvtestToEvemu
 * first collects the device into a PadProfile, which EvemuDescription then prints through the
 * capability bits. Failures come back as false with a one-line reason, and no state passes from
 * one call to the next.
 */
#include "vpad_paste.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

#include "vpad_caps.h"
#include "vpad_words.h"

namespace {

constexpr std::size_t READ_CHUNK = 1U << 16;
constexpr int BYTES_PER_LINE = 8;

// Gives back false so that a caller can set the reason and leave in a single return statement.
bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// A final '\n' adds no empty last line, but empty lines in between are kept, so an index plus one
// is the line's number in the text. "a\n\nb\n" gives "a", "" and "b". A '\r' stays on its line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// An empty line is blank too. A '\r' is not, which is why CleanPaste takes it off before asking.
bool Blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

std::string Trimmed(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// "$ evemu-describe ...", "user@host:~$ sudo evtest ...", "[me@box tmp]# evemu-record ...".
bool PromptLine(const std::string& line)
{
    // An optional "[...]" or "user@host:path" part, then one prompt sign, a blank and a command; a
    // prompt with nothing typed after it doesn't match. Static, so the pattern is compiled once.
    static const std::regex prompt(R"(^\s*(\[[^\]]*\]\s*|[\w.-]+@[\w.-]+(:\S*)?\s*(~\S*\s*)?)?[$#%>]\s+\S.*)");
    // "# EVEMU 1.3" fits the pattern just as a bare root prompt does, so a leading '#' decides
    // against a prompt. "root@box:~# evtest" still counts as one, since its '#' comes later.
    const std::string text = Trimmed(line);
    // evemu's own comments start with '#'.
    return text.rfind('#', 0) != 0 && std::regex_match(line, prompt);
}

// Tests just the start, so a fence with a language after it ("```text") or a '\r' at its end
// counts as well.
bool FenceLine(const std::string& line)
{
    const std::string text = Trimmed(line);
    return text.rfind("```", 0) == 0 || text.rfind("~~~", 0) == 0;
}

std::string Numbers(const std::vector<int>& lines)
{
    if (lines.size() > 4)
        return std::to_string(lines.size()) + " lines from line " + std::to_string(lines.front()) + " to line " +
               std::to_string(lines.back());
    std::string out = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
    return out;
}

// "Value 128", "Min 0" and the like, on one line or each on its own.
void ReadAxisWords(const std::string& text, PadAxis& axis)
{
    std::istringstream words(text);
    std::string word;
    long number = 0;
    while (words >> word) {
        // Words and numbers come in pairs; the first word without a number after it ends the
        // reading, and the fields already set stay set.
        if (!(words >> number))
            break;
        // "Value" matches no branch: its number is consumed and dropped, because a description's
        // "A:" line has no place for an axis's current position.
        if (word == "Min")
            axis.minimum = static_cast<int>(number);
        else if (word == "Max")
            axis.maximum = static_cast<int>(number);
        else if (word == "Fuzz")
            axis.fuzz = static_cast<int>(number);
        else if (word == "Flat")
            axis.flat = static_cast<int>(number);
        else if (word == "Resolution")
            axis.resolution = static_cast<int>(number);
    }
}

// "B: <type>" (or "P:") lines of 8 bytes each, the bits' bytes lowest first.
template <std::size_t N>
void BitLines(std::ostringstream& out, const std::string& head, const unsigned long (&bits)[N], int bytes)
{
    // Rounds up to whole lines: the 96 bytes of key bits make 12 lines, and the 4 bytes of event
    // types make one line filled up with zeros.
    for (int line = 0; line < (bytes + BYTES_PER_LINE - 1) / BYTES_PER_LINE; ++line) {
        out << head;
        for (int n = 0; n < BYTES_PER_LINE; ++n) {
            const int byte = line * BYTES_PER_LINE + n;
            const std::size_t word = static_cast<std::size_t>(byte) / sizeof(long);
            // Picks bytes by shifting, so the output is the same whatever the machine's byte order
            // or size of long. Key 304 is bit 0 of byte 38, the seventh byte of the fifth line.
            // Filler bytes beyond the array read as 0 instead of past its end.
            const unsigned value = word < N ? (bits[word] >> (8 * (byte % sizeof(long)))) & 0xFFU : 0U;
            char text[8];
            std::snprintf(text, sizeof text, " %02x", value);
            out << text;
        }
        out << "\n";
    }
}

std::string TypeHead(int type)
{
    char text[8];
    std::snprintf(text, sizeof text, "B: %02x", type);
    return text;
}

// A line's words, without the commas evtest puts after some.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        // A comma standing alone stays a word, so no word becomes empty and the positions
        // EvtestToEvemu counts on don't shift.
        if (word.size() > 1 && word.back() == ',')
            word.pop_back();
        words.push_back(word);
    }
    return words;
}

// evtest's "1700000000.100000".
bool EventTime(const std::string& word, long long& seconds, long& micro)
{
    // Both parts must read as numbers. The fraction is taken as a whole count of microseconds,
    // which fits the six digits evtest prints; seconds is set only on success.
    const std::size_t dot = word.find('.');
    long whole = 0;
    if (dot == std::string::npos || !VpadNumber(word.substr(0, dot), 0, LONG_MAX, whole) ||
        !VpadNumber(word.substr(dot + 1), 0, 999999, micro))
        return false;
    seconds = whole;
    return true;
}

// Keeps the codes in the order first seen and ignores one that is there already.
void Add(std::vector<int>& codes, int code)
{
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
        codes.push_back(code);
}

}  // namespace

// The text counts only when this returns true: a read that fails midway can leave the part before
// it in place. An empty file is a success with empty text. Messages name the file by `shown`, not
// by the path opened.
bool ReadUserFile(const std::string& path, const std::string& shown, std::string& text, std::string& error)
{
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, shown + ": can't read it (" + std::strerror(errno) + ")");
    struct stat info {};
    const std::string limit = std::to_string(USER_FILE_MAX_BYTES >> 20) + " MiB";
    // Opening a folder for reading succeeds and only the read would fail, so it is caught here
    // with a clearer reason.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return Fail(error, shown + ": a folder, not a file");
    }
    // Refuses an oversized regular file before reading any of it. The loop below still counts,
    // since a file can grow after this check. A file of exactly the limit passes.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) > USER_FILE_MAX_BYTES) {
        close(fd);
        return Fail(error, shown + ": " + std::to_string(info.st_size) + " bytes, far more than any description or " +
                               "recording; the demo reads files of up to " + limit);
    }
    // A pipe or device tells no size: it stops at the limit all the same.
    char chunk[READ_CHUNK];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data came; nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return Fail(error, shown + ": can't read it (" + std::strerror(errno) + ")");
        }
        if (got == 0)
            break;
        // Checked before appending, so the text never grows beyond the limit even when the source
        // has no end.
        if (text.size() + static_cast<std::size_t>(got) > USER_FILE_MAX_BYTES) {
            close(fd);
            text.clear();
            return Fail(error, shown + ": more than " + limit + ", far more than any description or recording");
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

// Control characters become '?', so a newline or an escape sequence in a path or pasted line can't
// split a message or act on the terminal. The cast matters where char is signed: the bytes of
// UTF-8 letters would be negative there and be replaced too.
std::string ShownPath(const std::string& path)
{
    std::string shown = path;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

// Sorts the lines into kept, prompt, fence and outside, then takes the shared indent off the kept
// ones. Blank lines vanish, so the position in the new text no longer gives the original line;
// clean.lines holds it, entry for entry with the kept lines. What was removed is told in
// clean.dropped, except for blank lines and trailing blanks.
CleanText CleanPaste(const std::string& text)
{
    CleanText clean;
    std::vector<std::string> kept;
    std::vector<int> prompts;
    std::vector<int> fences;
    std::vector<int> outside;
    int crlf = 0;
    int number = 0;
    const std::vector<std::string> all = SplitLines(text);
    // With a fenced block, what the paste said around it is no part of the file.
    int fenceCount = 0;
    // Counted ahead of the main loop because one lone fence encloses nothing: it is dropped
    // itself, but the lines round it are kept. From two on, only fenced lines survive.
    for (const std::string& line : all)
        fenceCount += FenceLine(line) ? 1 : 0;
    bool inside = false;
    for (std::string line : all) {
        ++number;
        // Must come before the tests below, or a line holding just '\r' would not count as blank.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            ++crlf;
        }
        // Tested first, as a fence both switches `inside` and is dropped. Several blocks in one
        // paste are joined. A prompt outside the fences is reported as outside, not as a prompt.
        if (FenceLine(line)) {
            fences.push_back(number);
            inside = !inside;
        } else if (fenceCount >= 2 && !inside) {
            if (!Blank(line))
                outside.push_back(number);
        } else if (PromptLine(line)) {
            prompts.push_back(number);
        } else if (!Blank(line)) {
            kept.push_back(line.substr(0, line.find_last_not_of(" \t") + 1));
            clean.lines.push_back(number);
        }
    }
    // What every line starts with, as a Markdown code block or a quoted paste indents it.
    std::string common;
    if (!kept.empty()) {
        // The first kept line is not blank, so its indent is well defined. Each further line can
        // only shorten it: indents of four and two spaces leave two, while a tab against spaces
        // leaves none.
        common = kept[0].substr(0, kept[0].find_first_not_of(" \t"));
        for (const std::string& line : kept) {
            std::size_t same = 0;
            while (same < common.size() && same < line.size() && line[same] == common[same])
                ++same;
            common.resize(same);
        }
    }
    for (const std::string& line : kept)
        clean.text += line.substr(common.size()) + "\n";
    for (const int line : prompts) {
        // `all` still has the raw lines, counted from 0 where the numbers start at 1, and with
        // their '\r', which the next statement cuts off.
        const std::string said = Trimmed(all[static_cast<std::size_t>(line - 1)]);
        clean.dropped.push_back("dropped line " + std::to_string(line) +
                                ", a shell prompt: " + ShownPath(said.substr(0, said.find_last_not_of('\r') + 1)));
    }
    if (!outside.empty())
        clean.dropped.push_back("dropped " + Numbers(outside) + ", outside the code fences");
    if (!fences.empty())
        clean.dropped.push_back("dropped " + Numbers(fences) + ", Markdown code fence" +
                                (fences.size() > 1 ? "s" : ""));
    if (!common.empty())
        clean.dropped.push_back("took off the " + std::to_string(common.size()) + " blank" +
                                (common.size() > 1 ? "s" : "") + " every line began with");
    if (crlf > 0)
        clean.dropped.push_back("read its " + std::to_string(crlf) + " CRLF line ending" + (crlf > 1 ? "s" : "") +
                                " as plain ones");
    return clean;
}

// Looks at all lines, so whatever precedes evtest's ID line doesn't matter.
bool IsEvtestDump(const std::string& text)
{
    const std::vector<std::string> lines = SplitLines(text);
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return Trimmed(line).rfind("Input device ID: bus ", 0) == 0; });
}

// Goes through the lines with two pieces of state: the event type that "Event code" lines belong
// to, and the axis still open for its values. On failure evemu and lines are left as they were,
// since both are written only after the last check.
bool EvtestToEvemu(const std::string& text, std::string& evemu, std::vector<int>& lines, std::string& error)
{
    PadProfile profile;
    bool identified = false;
    // No type yet: codes listed before the first "Event type" line find no maximum below and are
    // passed over.
    int type = -1;
    int axis = -1;  // the index of the axis whose words follow
    std::ostringstream events;
    std::vector<int> eventLines;
    int number = 0;
    for (const std::string& raw : SplitLines(text)) {
        ++number;
        const std::string line = Trimmed(raw);
        const std::vector<std::string> w = Words(line);
        // A missing word reads as empty, so short lines simply fail the comparisons below.
        const auto word = [&w](std::size_t n) { return n < w.size() ? w[n] : std::string(); };
        long code = 0;
        long long seconds = 0;
        long micro = 0;
        if (word(0) == "Input" && word(1) == "device" && word(2) == "ID:") {
            constexpr const char* ID_WORDS[4] = {"bus", "vendor", "product", "version"};
            long id[4] = {};
            // Labels stand at words 3, 5, 7 and 9, their hex values right after them. A broken ID
            // line ends the conversion, as the device can't be described without it.
            for (std::size_t n = 0; n < 4; ++n)
                if (word(3 + 2 * n) != ID_WORDS[n] || !VpadNumber(word(4 + 2 * n), 0, 0xffff, id[n], 16))
                    return Fail(error, "line " + std::to_string(number) +
                                           ": not evtest's \"Input device ID: bus ... vendor ... product ... "
                                           "version ...\"");
            profile.bustype = static_cast<int>(id[0]);
            profile.vendor = static_cast<int>(id[1]);
            profile.product = static_cast<int>(id[2]);
            profile.version = static_cast<int>(id[3]);
            identified = true;
        } else if (line.rfind("Input device name: \"", 0) == 0 && line.back() == '"' && line.size() >= 21) {
            // The opening text with its quote is 20 characters and the closing quote one more: a
            // line of 24 holds a name of 3. The length test above keeps a single quote from
            // serving as both ends.
            profile.name = line.substr(20, line.size() - 21);
        } else if (word(0) == "Event" && word(1) == "type" && VpadNumber(word(2), LONG_MIN, LONG_MAX, code)) {
            type = static_cast<int>(code);
            axis = -1;
            if (type < 0 || type > EV_MAX)
                return Fail(error, "line " + std::to_string(number) + ": no event type " + std::to_string(type));
            // The types left out here have code lists of their own in the profile, from which
            // PadCapabilities derives them; others have to be named.
            if (type != EV_SYN && type != EV_KEY && type != EV_ABS && type != EV_REL && type != EV_MSC && type != EV_FF)
                Add(profile.types, type);
        } else if (word(0) == "Property" && word(1) == "type" && VpadNumber(word(2), 0, INPUT_PROP_MAX, code)) {
            Add(profile.props, static_cast<int>(code));
        } else if (word(0) == "Event" && word(1) == "code" && VpadNumber(word(2), LONG_MIN, LONG_MAX, code)) {
            axis = -1;
            // Types without a list here, such as EV_SYN, get -1: their codes are neither checked
            // nor stored.
            const int max = type == EV_KEY   ? KEY_MAX
                            : type == EV_ABS ? ABS_MAX
                            : type == EV_REL ? REL_MAX
                            : type == EV_MSC ? MSC_MAX
                            : type == EV_FF  ? FF_MAX
                                             : -1;
            if (max >= 0 && (code < 0 || code > max))
                return Fail(error, "line " + std::to_string(number) + ": no code " + std::to_string(code) +
                                       " of event type " + std::to_string(type));
            const int each = static_cast<int>(code);
            if (type == EV_KEY)
                Add(profile.keys, each);
            else if (type == EV_REL)
                Add(profile.rel, each);
            else if (type == EV_MSC)
                Add(profile.msc, each);
            else if (type == EV_FF)
                Add(profile.ff, each);
            else if (type == EV_ABS) {
                profile.axes.push_back(PadAxis{});
                // An index rather than a pointer, because adding the next axis may move the
                // vector's elements.
                axis = static_cast<int>(profile.axes.size()) - 1;
                profile.axes.back().code = each;
                const std::size_t close = line.find(')');
                if (close != std::string::npos)
                    ReadAxisWords(line.substr(close + 1), profile.axes.back());
            }
        } else if (word(0) == "Event:" && word(1) == "time" && EventTime(word(2), seconds, micro)) {
            // These defaults serve the lines that aren't plain events: a dashed SYN_REPORT line
            // becomes type 0, code 0, value 0.
            long eventType = EV_SYN;
            long value = 0;
            // "type 1 (EV_KEY), code 304 (BTN_SOUTH), value 1", or a line of dashes round SYN_REPORT,
            // older evtest's "Report Sync", or SYN_DROPPED.
            const bool event = word(3) == "type" && word(6) == "code" && word(9) == "value" &&
                               VpadNumber(word(4), 0, EV_MAX, eventType) && VpadNumber(word(7), 0, KEY_MAX, code) &&
                               VpadNumber(word(10), INT_MIN, INT_MAX, value);
            if (!event)
                code = line.find("SYN_DROPPED") != std::string::npos     ? SYN_DROPPED
                       : line.find("SYN_MT_REPORT") != std::string::npos ? SYN_MT_REPORT
                                                                         : SYN_REPORT;
            // Type and code go out in hex, the value in decimal: type 1, code 304, value 1 at
            // 1700000000.100000 becomes "E: 1700000000.100000 0001 0130 1".
            char e[96];
            std::snprintf(e, sizeof e, "E: %lld.%06ld %04lx %04lx %ld\n", seconds, micro, eventType, code, value);
            events << e;
            eventLines.push_back(number);
        } else if (axis >= 0) {
            // Reached by lines nothing above recognised while an axis is open, such as an indented
            // "Max 255".
            ReadAxisWords(line, profile.axes[static_cast<std::size_t>(axis)]);
        }
    }
    if (!identified)
        return Fail(error, "line 1: no \"Input device ID: bus ... vendor ... product ... version ...\" line of evtest");
    for (std::vector<int>* codes : {&profile.keys, &profile.rel, &profile.msc, &profile.ff, &profile.props})
        std::sort(codes->begin(), codes->end());
    // Puts the "A:" lines in code order. It has to wait until the loop is over, because `axis`
    // refers to places in this vector.
    std::sort(profile.axes.begin(), profile.axes.end(),
              [](const PadAxis& a, const PadAxis& b) { return a.code < b.code; });
    evemu = EvemuDescription(profile);
    // The description stands for the lines evtest gave it in; its events for their own.
    lines.assign(static_cast<std::size_t>(std::count(evemu.begin(), evemu.end(), '\n')), 1);
    evemu += events.str();
    lines.insert(lines.end(), eventLines.begin(), eventLines.end());
    return true;
}

// Writes the header, name, ID, properties, type and code bits, then the axes in the profile's
// order. No events are written; EvtestToEvemu appends those itself.
std::string EvemuDescription(const PadProfile& profile)
{
    PadBits bits;
    PadCapabilities(profile, bits);
    std::ostringstream out;
    char text[64];
    out << "# EVEMU 1.3\n";
    out << "N: " << profile.name << "\n";
    // The masks hold each ID to the four hex digits of its field.
    std::snprintf(text, sizeof text, "I: %04x %04x %04x %04x\n", profile.bustype & 0xffff, profile.vendor & 0xffff,
                  profile.product & 0xffff, profile.version & 0xffff);
    out << text;
    BitLines(out, "P:", bits.prop, BYTES_PER_LINE);
    // The line of type 00 carries the map of supported event types, not codes of EV_SYN.
    BitLines(out, TypeHead(EV_SYN), bits.ev, (EV_MAX + 1) / 8);
    BitLines(out, TypeHead(EV_KEY), bits.key, (KEY_MAX + 1) / 8);
    BitLines(out, TypeHead(EV_REL), bits.rel, (REL_MAX + 1) / 8);
    BitLines(out, TypeHead(EV_ABS), bits.abs, (ABS_MAX + 1) / 8);
    BitLines(out, TypeHead(EV_MSC), bits.msc, (MSC_MAX + 1) / 8);
    BitLines(out, TypeHead(EV_FF), bits.ff, (FF_MAX + 1) / 8);
    for (const PadAxis& axis : profile.axes) {
        std::snprintf(text, sizeof text, "A: %02x %d %d %d %d %d\n", axis.code, axis.minimum, axis.maximum, axis.fuzz,
                      axis.flat, axis.resolution);
        out << text;
    }
    return out.str();
}

// The first line that is neither blank nor a comment decides: "E:" there means events without a
// description before them. A full recording starts with other lines and gives false, as does text
// with nothing but comments.
bool OnlyEvents(const std::string& text)
{
    for (const std::string& line : SplitLines(text)) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        return trimmed.rfind("E:", 0) == 0;
    }
    return false;
}
