#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vpad_profile.h"

// A user's own description or recording as people save and paste it, made into the evemu text the
// kit reads: shell prompt lines, Markdown fences, a common indentation and CRLF endings dropped,
// and evtest's output read as the description and events it holds.

// Far more than any description (a few KiB) or an hour's recording of a pad (about 10 MiB).
constexpr std::size_t USER_FILE_MAX_BYTES = 32U << 20;

// The file's whole text, reading no more than the limit allows; false with "<shown>: <fault>".
bool ReadUserFile(const std::string& path, const std::string& shown, std::string& text, std::string& error);

// The path as it may be shown on one line: control characters as '?'.
std::string ShownPath(const std::string& path);

struct CleanText {
    std::string text;
    std::vector<int> lines;            // the original line of each line of text, from 1
    std::vector<std::string> dropped;  // what was taken away, a phrase each
};
CleanText CleanPaste(const std::string& text);

// Whether the text is what evtest prints (its "Input device ID: bus ..." line).
bool IsEvtestDump(const std::string& text);

// evtest's output as an evemu-record recording: the description evemu-describe would print, then
// its "Event: time ..." lines as E: lines (none when it holds none). False with
// "line <n>: <reason>".
bool EvtestToEvemu(const std::string& text, std::string& evemu, std::vector<int>& lines, std::string& error);

// The description of a profile as evemu-describe prints one (what libevemu reads back).
std::string EvemuDescription(const PadProfile& profile);

// Whether the text holds events but no description: its first line that is neither blank nor a
// comment is an E: line.
bool OnlyEvents(const std::string& text);
