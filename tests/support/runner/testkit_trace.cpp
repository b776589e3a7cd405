/*
 * Turns the text of a trace into records, one for each complete line that parses. ParseTrace cuts
 * the text at its newlines, and ReadRecord reads the word and the time that open a line, then the
 * fields its kind calls for. A line that doesn't fit its kind is dropped without ending the parse.
 */
#include "testkit_trace.h"

#include <cstdlib>
#include <sstream>

namespace {

struct KindName {
    const char* word;
    TraceKind kind;
};

constexpr KindName KIND_NAMES[] = {
    {"pads", TraceKind::Pads},
    {"mode", TraceKind::Mode},
    {"frame", TraceKind::Frame},
    {"update", TraceKind::Update},
    {"flip", TraceKind::Flip},
    {"poll", TraceKind::Poll},
    {"sync", TraceKind::Sync},
    {"error", TraceKind::Error},
    {"open", TraceKind::Open},
    {"close", TraceKind::Close},
    {"eventstate", TraceKind::EventState},
    {"convert", TraceKind::Convert},
    {"free", TraceKind::Free},
    {"quit", TraceKind::Quit},
    {"change", TraceKind::Change},
    {"xput", TraceKind::XPut},
    {"xsync", TraceKind::XSync},
};

// An unknown word isn't an error: its line is kept as Other, with the word and the rest as
// written.
TraceKind KindOf(const std::string& word)
{
    for (const KindName& name : KIND_NAMES)
        if (word == name.word)
            return name.kind;
    return TraceKind::Other;
}

// Reads a whole decimal number; false on anything else.
bool ReadNumber(const std::string& text, long long& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops at the 'x' and fails. A number too large for the type is clamped by strtoll and
    // still passes.
    return *end == '\0';
}

bool ReadRecord(const std::string& line, TraceRecord& record)
{
    std::istringstream words(line);
    std::string first;
    // A line needs at least two words, so one with nothing after its kind is dropped.
    if (!(words >> record.word >> first))
        return false;
    record.kind = KindOf(record.word);
    long long number = 0;
    if (record.kind == TraceKind::Frame) {
        // "frame <n> <ns>": the only line whose time comes second.
        std::string second;
        if (!ReadNumber(first, number) || !(words >> second) || !ReadNumber(second, record.ns))
            return false;
        record.frame = static_cast<long>(number);
    } else if (!ReadNumber(first, record.ns)) {
        return false;
    }
    std::getline(words >> std::ws, record.rest);
    // `rest` is split a second time here, so kinds without fields of their own keep it whole.
    std::istringstream after(record.rest);
    std::string a;
    std::string b;
    after >> a >> b;
    switch (record.kind) {
    case TraceKind::Pads:
        if (a != "evdev")
            return false;
        record.rest = record.rest.substr(record.rest.find("evdev") + 5);
        // When nothing follows "evdev", the search gives npos and the erase leaves an empty
        // string.
        record.rest.erase(0, record.rest.find_first_not_of(' '));
        break;
    // The depth is the third word after the time: "640 480 32" gives 32.
    case TraceKind::Mode: {
        std::string depth;
        after >> depth;
        if (!ReadNumber(depth, number))
            return false;
        record.value = static_cast<int>(number);
        break;
    }
    case TraceKind::Update:
    case TraceKind::Flip: {
        // "<took> <box> <count> x,y,w,h ..." and "<took>".
        if (!ReadNumber(a, record.tookNs) || record.tookNs < 0)
            return false;
        if (record.kind == TraceKind::Flip)
            break;
        char* end = nullptr;
        // Read as unsigned because a 64-bit hash can exceed what ReadNumber holds. "1500 77 1
        // 0,0,8,8" gives tookNs 1500, box 77 and rest "1 0,0,8,8".
        record.box = std::strtoull(b.c_str(), &end, 10);
        if (b.empty() || *end != '\0')
            return false;
        after >> std::ws;
        std::getline(after, record.rest);
        break;
    }
    case TraceKind::Poll: {
        if (!ReadNumber(a, number))
            return false;
        record.value = static_cast<int>(number);
        // The second number is optional; without it `button` stays -1.
        if (!b.empty()) {
            if (!ReadNumber(b, number))
                return false;
            record.button = static_cast<int>(number);
        }
        break;
    }
    case TraceKind::EventState:
    case TraceKind::Change:
        if (!ReadNumber(a, number))
            return false;
        record.value = static_cast<int>(number);
        break;
    case TraceKind::Open:
        if (!ReadNumber(a, number) || b.empty())
            return false;
        record.value = static_cast<int>(number);
        record.handle = b;
        break;
    case TraceKind::Close:
    case TraceKind::Convert:
    case TraceKind::Free:
        if (a.empty())
            return false;
        record.handle = a;
        break;
    default:
        break;
    }
    return true;
}

}  // namespace

std::vector<TraceRecord> ParseTrace(const std::string& trace)
{
    std::vector<TraceRecord> records;
    std::size_t start = 0;
    // `start` moves past each newline found, so text after the last one is never parsed.
    for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
        TraceRecord record;
        if (ReadRecord(trace.substr(start, end - start), record))
            records.push_back(std::move(record));
    }
    return records;
}
