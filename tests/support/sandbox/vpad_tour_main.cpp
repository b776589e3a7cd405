// For scripts/demo.sh: lists the kit's pads, and writes the scenario that tours a pad or replays a
// recording, after checking the file; a bad one gives one line naming the file, line and fault.
// Usage: vpad_tour list <pads folder>
//        vpad_tour take pad|replay <user's file> <copy> [<description>]
//                                      (the file cleaned and checked into a copy the kit reads; a
//                                       recording of events only takes the description's head)
//        vpad_tour pad <description> <stem> once|loop     (a key file <name>.ini beside <name>.evemu
//                                                          labels the controls, else their codes do)
//        vpad_tour replay <recording> <stem> once|loop [<name to show>]
//        vpad_tour why <description> classic|sdl2-udev|sdl2-scan   (why SDL counted it as no joystick)
#include <dirent.h>
#include <linux/input.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "evdev_codes.h"
#include "testkit_files.h"
#include "vpad_paste.h"
#include "vpad_profile.h"
#include "vpad_recording.h"
#include "vpad_tour.h"
#include "vpad_why.h"
#include "vpad_words.h"

namespace {

// Returned only when the arguments fit no form; a file that can't be used gives 1 through Bad, so
// a caller can tell the two apart.
constexpr int USAGE_STATUS = 64;
constexpr int NO_JOYSTICK_STATUS = 3;  // scripts/demo.sh's, docs/pads.md gives it
// The replay starts at this frame rather than at 0, which leaves the program some frames with the
// pad plugged in and at rest.
constexpr long REPLAY_FRAME = 30;
constexpr long FRAME_NS = 10000000;  // the program's frame pause; frames take at least that long
// Frames between the recording's end and the quit or the next round, so the last reports can still
// be seen.
constexpr long SETTLE_FRAMES = 100;

int Usage()
{
    std::fprintf(stderr, "usage: vpad_tour list <folder> | take pad|replay <file> <copy> [<description>] | "
                         "pad <description> <stem> once|loop | replay <recording> <stem> once|loop [<name>]\n");
    return USAGE_STATUS;
}

// Prints the error as one line on stderr and gives the failing status, so that a caller can end
// with `return Bad(...)`. Stdout stays free for lists and scenarios.
int Bad(const std::string& error)
{
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

// The size test has to come first: with a text shorter than the ending, the unsigned subtraction
// would wrap and compare would throw.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Collects "<stem>, tab, <title>" rows from the folder's key files and prints them only after the
// whole folder is read. One key file with a fault therefore ends the command with an error and no
// partial list.
int List(const std::string& folder)
{
    std::vector<std::string> rows;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return Bad("can't read " + folder);
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        PadLabels labels;
        std::string error;
        std::string text;
        // Other files and key files that can't be read are passed over; only one that reads but
        // doesn't parse is an error.
        if (!EndsWith(file, ".ini") || !ReadFile(folder + "/" + file, text))
            continue;
        if (!ParsePadLabels(text, labels, error)) {
            closedir(dir);
            return Bad(folder + "/" + file + ": " + error);
        }
        // Devices that come beside a pad (touchpads, motion sensors) have no title.
        if (!labels.title.empty())
            rows.push_back(file.substr(0, file.size() - 4) + "\t" + labels.title);
    }
    closedir(dir);
    // readdir gives entries in no set order. Each row begins with its stem, so sorting whole rows
    // sorts by stem.
    std::sort(rows.begin(), rows.end());
    for (const std::string& row : rows) {
        const std::size_t tab = row.find('\t');
        std::printf("%-20s %s\n", row.substr(0, tab).c_str(), row.substr(tab + 1).c_str());
    }
    return 0;
}

// Prints the tour scenario for one description. The key file is optional: without one, PadTour is
// asked for every control, and with one only for the labelled controls.
int Pad(const std::string& path, const std::string& stem, bool loop)
{
    std::string text;
    if (!ReadFile(path, text))
        return Bad(path + ": can't read it");
    PadProfile profile;
    std::string error;
    if (!ParseEvemuProfile(text, path, profile, error))
        return Bad(error);
    PadLabels labels;
    // The 6 is the length of ".evemu": "pads/a.evemu" looks for "pads/a.ini". A description with
    // another ending has no key file.
    const std::string keyFile = EndsWith(path, ".evemu") ? path.substr(0, path.size() - 6) + ".ini" : "";
    // This reuses `text`, so the description must be parsed before this line.
    const bool labelled = !keyFile.empty() && ReadFile(keyFile, text);
    // The key file is read twice for different sections: first for the phys, uniq and rest values
    // that change the profile, then for the title and labels. Both must be done before PadTour,
    // which takes the profile and the labels as they then are.
    if (labelled && (!ApplyPadKeyFile(text, profile, error) || !ParsePadLabels(text, labels, error)))
        return Bad(keyFile + ": " + error);
    std::fputs(TourScenario(stem, PadTour(profile, labels, !labelled), loop).c_str(), stdout);
    return 0;
}

// A user's file as the kit reads it, each line's number in the file beside it.
struct Taken {
    // Entry i of `lines` belongs to line i + 1 of `text`. Whoever adds or removes lines in one
    // must do the same in the other, or InFile reports faults at the wrong place.
    std::string text;
    std::vector<int> lines;
};

// evemu-describe's header lists the device's codes as evtest does. Where libevemu reads the
// bitmaps at other codes (the 13-line key bitmaps of EVEMU 1.1 and 1.2), the header's stand.
bool HeaderCodes(const std::string& shown, Taken& taken, std::string& error)
{
    // The lines are sorted into two parts: comment lines above the first event, with their "#"
    // removed so that they look like evtest's own output, and everything from the first event on,
    // with its line numbers in the user's file.
    std::string header;
    std::string events;
    std::vector<int> eventLines;
    std::istringstream in(taken.text);
    std::size_t index = 0;
    for (std::string line; std::getline(in, line); ++index) {
        // Only one space goes with the "#", so deeper indentation survives: "#   Event" becomes "
        // Event".
        if (line.rfind('#', 0) == 0 && events.empty())
            header += line.substr(line.rfind("# ", 0) == 0 ? 2 : 1) + "\n";
        // Once an event has been seen, later lines of whatever kind stay with the events, which
        // keeps their order and their numbers.
        if (line.rfind("E:", 0) == 0 || !events.empty()) {
            events += line + "\n";
            eventLines.push_back(taken.lines[index]);
        }
    }
    PadProfile described;
    PadProfile listed;
    std::string evemu;
    std::vector<int> lines;
    // The description ends before the first event line. Below, start + 1 keeps the newline that
    // closes its last line; with no event the whole text is the description.
    const std::size_t start = taken.text.find("\nE:");
    // The comparison needs both readings. If the header is missing or either one fails to parse,
    // the text is left as it is and the error is cleared, so a fault in the file is reported by
    // the caller's own parse and a fault in the header's comments doesn't stop the command.
    if (header.find("Supported events:") == std::string::npos || !IsEvtestDump(header) ||
        !EvtestToEvemu(header, evemu, lines, error) || !ParseEvemuProfile(evemu, listed, error) ||
        !ParseEvemuProfile(taken.text.substr(0, start == std::string::npos ? start : start + 1), described, error)) {
        error.clear();
        return true;
    }
    // Keys are compared code by code, axes only by their number. When these agree, the file's own
    // description is kept.
    if (described.keys == listed.keys && described.axes.size() == listed.axes.size())
        return true;
    const auto first = [](const PadProfile& pad) {
        return pad.keys.empty() ? std::string("no key") : EvdevCodeName(EV_KEY, pad.keys.front());
    };
    std::fprintf(stderr,
                 "%s: its B: lines give %zu keys from %s and %zu axes, its header %zu keys from %s and %zu axes: read "
                 "at the header's codes (an older evemu laid its bitmaps out otherwise)\n",
                 shown.c_str(), described.keys.size(), first(described).c_str(), described.axes.size(),
                 listed.keys.size(), first(listed).c_str(), listed.axes.size());
    taken.text = evemu + events;
    taken.lines.assign(lines.size(), 1);
    taken.lines.insert(taken.lines.end(), eventLines.begin(), eventLines.end());
    return true;
}

// Brings a user's file into evemu form: read, cleaned, then either converted from evtest's output
// or checked against its own header. What the cleaning dropped is told on stderr and isn't a
// failure.
bool TakeFile(const std::string& path, Taken& taken, std::string& error)
{
    const std::string shown = ShownPath(path);
    std::string text;
    if (!ReadUserFile(path, shown, text, error))
        return false;
    CleanText clean = CleanPaste(text);
    for (const std::string& dropped : clean.dropped)
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), dropped.c_str());
    if (!IsEvtestDump(clean.text)) {
        taken.text = clean.text;
        taken.lines = clean.lines;
        return HeaderCodes(shown, taken, error);
    }
    std::vector<int> lines;
    if (!EvtestToEvemu(clean.text, taken.text, lines, error)) {
        long line = 0;
        VpadNumber(error.substr(5, error.find(':') - 5), 1, static_cast<long>(clean.lines.size()), line);
        error = shown + ":" + std::to_string(line > 0 ? clean.lines[static_cast<std::size_t>(line - 1)] : 1) +
                error.substr(error.find(':'));
        return false;
    }
    for (const int line : lines)
        taken.lines.push_back(clean.lines[static_cast<std::size_t>(line - 1)]);
    std::fprintf(stderr, "%s: read as evtest's output\n", shown.c_str());
    return true;
}

// "<shown>:<n>: ..." with n a line of the taken text, as the line of the file.
std::string InFile(const std::string& error, const std::string& shown, const std::vector<int>& lines)
{
    const std::string head = shown + ":";
    // An error that doesn't begin with this file's name has no number to translate and passes
    // unchanged.
    if (error.rfind(head, 0) != 0)
        return error;
    std::size_t end = head.size();
    while (end < error.size() && std::isdigit(static_cast<unsigned char>(error[end])) != 0)
        ++end;
    long line = 0;
    if (!VpadNumber(error.substr(head.size(), end - head.size()), 1, LONG_MAX, line))
        return error;
    // A number past the end, such as a fault found at the end of the text, goes to the last known
    // line. For example, "a.txt:5: ..." with lines[4] at 8 becomes "a.txt:8: ...".
    const int inFile = static_cast<std::size_t>(line) <= lines.size() ? lines[static_cast<std::size_t>(line - 1)]
                       : lines.empty()                                ? 1
                                                                      : lines.back();
    return head + std::to_string(inFile) + error.substr(end);
}

// Prepares a user's file for the later `pad` or `replay` call. The copy is written only after the
// complete text has parsed, so a bad file leaves no new copy behind.
int Take(const std::string& mode, const std::string& path, const std::string& copy, const std::string& description)
{
    const std::string shown = ShownPath(path);
    Taken taken;
    std::string error;
    if (!TakeFile(path, taken, error))
        return Bad(error);
    // A recording that has its own description wins over the one given; the user is told, and the
    // command goes on.
    if (mode == "replay" && !description.empty() && !OnlyEvents(taken.text))
        std::fprintf(stderr, "%s: plays into the pad its own description describes; %s is not used\n", shown.c_str(),
                     ShownPath(description).c_str());
    if (mode == "replay" && OnlyEvents(taken.text)) {
        if (description.empty())
            return Bad(shown + ": events only (E: lines), with no description of the pad they come from; give "
                               "it too: --replay FILE --pad NAME|FILE");
        Taken head;
        if (!TakeFile(description, head, error))
            return Bad(error);
        // A recording given as the description lends its head alone.
        const std::size_t events = ("\n" + head.text).find("\nE:");
        // The newline put in front for the search lets an event on the very first line be found
        // too. It also moves each position by one, so the result is where "E:" starts in
        // head.text: "N: x" and a newline before the first event gives 5, and those five
        // characters are kept.
        head.text = head.text.substr(0, events == std::string::npos ? std::string::npos : events);
        PadProfile pad;
        // The head is parsed alone before it is joined, so that its faults name the description
        // and its lines rather than the recording.
        if (!ParseEvemuProfile(head.text, ShownPath(description), pad, error))
            return Bad(InFile(error, ShownPath(description), head.lines));
        // Each head line put before the events needs an entry in `lines`. They get 0 because they
        // come from another file; with 40 of them, the first event's number moves from lines[0] to
        // lines[40].
        const std::size_t count = static_cast<std::size_t>(std::count(head.text.begin(), head.text.end(), '\n'));
        taken.text = head.text + taken.text;
        taken.lines.insert(taken.lines.begin(), count, 0);
    }
    if (mode == "pad") {
        PadProfile profile;
        if (!ParseEvemuProfile(taken.text, shown, profile, error))
            return Bad(InFile(error, shown, taken.lines));
    } else {
        // Events are checked against the device described in the same text, which is why a head
        // had to be joined to bare events first.
        Recording recording;
        if (!ParseRecording(taken.text, shown, recording, error))
            return Bad(InFile(error, shown, taken.lines));
    }
    if (!WriteFile(copy, taken.text))
        return Bad("can't write " + copy);
    return 0;
}

// The name on a scenario's sync line, where a '#' would begin a comment.
std::string SyncText(const std::string& name)
{
    std::string text = ShownPath(name);
    std::replace(text.begin(), text.end(), '#', '?');
    return text;
}

// A path a scenario line can hold as it is.
bool PlainPath(const std::string& path)
{
    return !path.empty() && path.find_first_of("# \t\r\n") == std::string::npos;
}

// Prints a scenario that plugs the pad, announces and starts the replay, announces its end, then
// repeats or quits. `name` is only shown; the replay line uses `path`, which must therefore be one
// a scenario line can hold.
int Replay(const std::string& path, const std::string& stem, bool loop, const std::string& name)
{
    if (!PlainPath(path))
        return Bad(ShownPath(path) + ": a scenario can't name this path; copy the file to a plain one");
    Recording recording;
    std::string error;
    if (!ReadRecording(path, recording, error))
        return Bad(error);
    // Offsets count from the first event, so the last group's offset is the recording's length; an
    // empty recording has length 0.
    const long long length = recording.groups.empty() ? 0 : recording.groups.back().offsetNs;
    // Rounded up, so a started frame counts: 25,000,001 ns gives 3. Since a frame takes at least
    // FRAME_NS, this many frames last no less than the recording. A length of 2.5 s gives 250
    // frames, the closing message at frame 281 and the end at 380.
    const long frames = static_cast<long>((length + FRAME_NS - 1) / FRAME_NS);
    const long end = REPLAY_FRAME + frames + SETTLE_FRAMES;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(length) / 1e9);
    std::string scenario = "profile " + stem + "\n";
    if (loop)
        scenario += "loop " + std::to_string(end) + "\n";
    scenario += "at " + std::to_string(REPLAY_FRAME) + " sync Replaying " + SyncText(name) + ": " +
                std::to_string(recording.groups.size()) + " reports over " + seconds + " s\n";
    // This shares its frame with the sync line above. The timeline is stable-sorted by frame, so
    // the message comes before the first report.
    scenario += "at " + std::to_string(REPLAY_FRAME) + " replay 0 " + path + "\n";
    scenario += "at " + std::to_string(REPLAY_FRAME + frames + 1) + " sync The recording is over.\n";
    if (!loop)
        scenario += "at " + std::to_string(end) + " quit\n";
    std::fputs(scenario.c_str(), stdout);
    return 0;
}

int Why(const std::string& path, const std::string& way)
{
    std::string text;
    PadProfile profile;
    std::string error;
    // ReadFile is given no error string, so an empty `error` afterwards means the file couldn't be
    // read, while a parse fault brings its own text.
    if (!ReadFile(path, text) || !ParseEvemuProfile(text, path, profile, error))
        return Bad(error.empty() ? path + ": can't read it" : error);
    std::fputs(NoJoystickWhy(profile, way).c_str(), stdout);
    // The status named here is the demo's. This command itself ends with 0, because explaining
    // succeeded.
    std::printf("SDL counted no joystick: the demo ends with status %d.\n", NO_JOYSTICK_STATUS);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() == 3 && args[0] == "why" &&
        (args[2] == "classic" || args[2] == "sdl2-udev" || args[2] == "sdl2-scan"))
        return Why(args[1], args[2]);
    // Take treats every mode other than "pad" as a recording, so the mode has to be checked here.
    if ((args.size() == 4 || args.size() == 5) && args[0] == "take" && (args[1] == "pad" || args[1] == "replay"))
        return Take(args[1], args[2], args[3], args.size() == 5 ? args[4] : "");
    // The form with a name to show has five arguments and must be matched before the next test,
    // which turns away everything that hasn't exactly four.
    if (args.size() == 5 && args[0] == "replay" && (args[3] == "once" || args[3] == "loop"))
        return Replay(args[1], args[2], args[3] == "loop", args[4]);
    if (args.size() != 4 || (args[3] != "once" && args[3] != "loop"))
        return Usage();
    if (args[0] == "pad")
        return Pad(args[1], args[2], args[3] == "loop");
    // With no name given, the path itself is shown.
    if (args[0] == "replay")
        return Replay(args[1], args[2], args[3] == "loop", args[1]);
    return Usage();
}
