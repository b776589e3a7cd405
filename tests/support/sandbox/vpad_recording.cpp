/*
 * Turns an evemu recording into groups of key and axis events, each with its offset from the first
 * event, and checks whether a pad can play them. ReadRecording loads the file and hands its text
 * to ParseRecording, which splits it at the first event line: the part above goes to the
 * description parser, the rest is read line by line through libevemu. Events are checked against
 * the device just parsed, so the description has to come first. Stored events keep their line
 * number, which lets RecordingFitsPad name the line long after parsing.
 */
#include "vpad_recording.h"

#include <evemu.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "evdev_codes.h"
#include "evemu_hushed.h"

namespace {

bool Fail(std::string& error, const std::string& path, int line, const std::string& why)
{
    error = path + ":" + std::to_string(line) + ": " + why;
    return false;
}

// Whole divisions split the nanoseconds and the fraction is padded to six digits: 12034567000
// gives 12.034567.
std::string Time(long long ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%06lld", ns / 1000000000, ns / 1000 % 1000000);
    return text;
}

std::string Hex(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", number);
    return text;
}

// One E: line through libevemu's own reader.
bool ReadEvent(const std::string& line, input_event& event, std::string& said)
{
    // libevemu reads from a FILE, so the line, with the newline getline took off put back, is
    // opened as one in memory. Mode "r" means nothing is written through the const_cast, and whole
    // has to outlive the stream.
    const std::string whole = line + "\n";
    FILE* in = fmemopen(const_cast<char*>(whole.data()), whole.size(), "r");
    if (in == nullptr)
        return false;
    const int read = EvemuHushed([&] { return evemu_read_event(in, &event); }, said);
    std::fclose(in);
    return read > 0;
}

}  // namespace

// On failure recording keeps the groups finished before the bad line, so its contents count only
// when this returns true.
bool ParseRecording(const std::string& text, const std::string& path, Recording& recording, std::string& error)
{
    recording = Recording{};
    recording.path = path;
    // The description is everything before the first event.
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::size_t firstEvent = std::string::npos;
    std::size_t offset = 0;
    for (std::string line; std::getline(in, line);) {
        // Without any E: line firstEvent stays npos, and the substr below takes the whole text as
        // the description.
        if (firstEvent == std::string::npos && line.rfind("E:", 0) == 0)
            firstEvent = offset;
        offset += line.size() + 1;
        lines.push_back(line);
    }
    const std::string description = text.substr(0, firstEvent);
    if (!ParseEvemuProfile(description, path, recording.device, error))
        return false;

    const int first = static_cast<int>(std::count(description.begin(), description.end(), '\n'));
    long long start = -1;
    long long previous = 0;
    RecordedGroup group;
    for (int index = first; index < static_cast<int>(lines.size()); ++index) {
        const std::string& line = lines[index];
        const int number = index + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#')
            continue;
        input_event event{};
        std::string said;
        if (line.rfind("E:", 0) != 0 || !ReadEvent(line, event, said))
            return Fail(error, path, number,
                        "not an event line of evemu-record (E: <sec>.<usec> <type> <code> <value>)" +
                            (said.empty() ? std::string() : "; libevemu: " + said));
        const long long ns = static_cast<long long>(event.input_event_sec) * 1000000000 +
                             static_cast<long long>(event.input_event_usec) * 1000;
        // -1 marks that no event has been read. The first one sets the zero point whatever its
        // type, even a scan code or a SYN.
        if (start < 0)
            start = ns;
        // Equal times pass, since events of one report usually share theirs.
        if (ns < previous)
            return Fail(error, path, number, "its time " + Time(ns) + " is before the one above it, " + Time(previous));
        previous = ns;
        const char* type = libevdev_event_type_get_name(event.type);
        const char* name = libevdev_event_code_get_name(event.type, event.code);
        if (type == nullptr || name == nullptr)
            return Fail(error, path, number,
                        "unknown event code " + Hex(event.code) + " of " +
                            (type != nullptr ? type : "type " + Hex(event.type)));
        if (group.events.empty() && event.type != EV_SYN) {
            group.offsetNs = ns - start;
            group.line = number;
        }
        switch (event.type) {
        case EV_SYN:
            // SYN_REPORT ends what the kernel reported together; the other SYN_ codes carry nothing a pad replays.
            if (event.code == SYN_REPORT && !group.events.empty()) {
                // A report that held only scan codes has no events here and leaves no group.
                recording.groups.push_back(group);
                group = RecordedGroup{};
            }
            break;
        case EV_MSC:
            // The scan codes hid drivers send beside each key; SDL's drivers read none of them.
            break;
        case EV_KEY:
            if (!PadHasKey(recording.device, event.code))
                return Fail(error, path, number, std::string("the recorded device has no ") + name);
            if (event.value < 0 || event.value > 2)
                return Fail(error, path, number,
                            std::string(name) + " is 0 (up), 1 (down) or 2 (repeat), not " +
                                std::to_string(event.value));
            group.events.push_back({number, event.type, event.code, event.value});
            break;
        case EV_ABS:
            if (PadAxisInfo(recording.device, event.code) == nullptr)
                return Fail(error, path, number, std::string("the recorded device has no ") + name);
            group.events.push_back({number, event.type, event.code, event.value});
            break;
        default:
            return Fail(error, path, number, std::string("a pad replays EV_KEY and EV_ABS events, not ") + type);
        }
    }
    // Events the recording ended before their SYN_REPORT still go out together.
    if (!group.events.empty())
        recording.groups.push_back(group);
    return true;
}

bool ReadRecording(const std::string& path, Recording& recording, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream whole;
    if (in)
        whole << in.rdbuf();
    // An empty file gets past this: inserting no characters sets the fail bit of whole, not of in.
    // ParseRecording then judges the empty text.
    if (!in || in.bad()) {
        error = path + ": can't read the recording";
        return false;
    }
    return ParseRecording(whole.str(), path, recording, error);
}

bool RecordingFitsPad(const Recording& recording, const PadProfile& pad, std::string& error)
{
    for (const RecordedGroup& group : recording.groups) {
        for (const RecordedEvent& event : group.events) {
            // ParseRecording stores only EV_KEY and EV_ABS, so whatever isn't a key is looked up
            // as an axis.
            const bool has = event.type == EV_KEY ? PadHasKey(pad, event.code)
                                                  : PadAxisInfo(pad, event.code) != nullptr;
            if (!has)
                return Fail(error, recording.path, event.line,
                            "the pad it is replayed into has no " + EvdevCodeName(event.type, event.code));
        }
    }
    return true;
}
