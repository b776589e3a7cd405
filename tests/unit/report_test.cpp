// How the report writes text that comes from a device.
#include <string>

#include <gtest/gtest.h>

#include "report.h"

namespace {

// Gives EscapeReportText a buffer of exactly size bytes and returns what stands before the first
// NUL. If no NUL was written, the whole buffer comes back with its '?' filling, and the comparison
// fails.
std::string Escaped(const std::string& text, std::size_t size = 256)
{
    std::string out(size, '?');
    EscapeReportText(text.c_str(), out.data(), size);
    // The text ends at the NUL EscapeReportText writes.
    const std::size_t end = out.find('\0');
    if (end != std::string::npos)
        out.resize(end);
    return out;
}

struct EscapeCase {
    const char* what;
    std::string text;
    std::string shown;
};

// Control bytes and bytes that form no valid UTF-8 are expected as four characters each, so byte
// 0x1b is shown as \x1b, and a backslash is doubled to keep the two apart. Valid characters pass
// unchanged, except C1 controls.
const EscapeCase ESCAPE_CASES[] = {
    {"printable ASCII", "Pad Mk II (USB) ~!", "Pad Mk II (USB) ~!"},
    {"backslash", "C:\\pads\\x41", "C:\\\\pads\\\\x41"},
    {"escape sequence", "\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
    {"carriage return, tab, line feed", "a\rb\tc\nd", "a\\x0db\\x09c\\x0ad"},
    {"DEL", "x\x7fy", "x\\x7fy"},
    {"raw C1 control (CSI)",
     "x\x9b"
     "31m",
     "x\\x9b31m"},
    {"C1 control written as UTF-8",
     "x\xc2\x9b"
     "31m",
     "x\\xc2\\x9b31m"},
    {"two-, three- and four-byte UTF-8", "Manette \xc3\xa9 \xe2\x84\xa2 \xf0\x9f\x8e\xae",
     "Manette \xc3\xa9 \xe2\x84\xa2 \xf0\x9f\x8e\xae"},
    {"first and last non-control code points", "\xc2\xa0\xf4\x8f\xbf\xbf", "\xc2\xa0\xf4\x8f\xbf\xbf"},
    {"lone continuation byte", "a\x80z", "a\\x80z"},
    {"sequence cut by the end", "a\xe2\x84", "a\\xe2\\x84"},
    {"sequence cut by ASCII", "\xe2\x84z", "\\xe2\\x84z"},
    {"overlong encoding", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
    {"UTF-16 surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"beyond U+10FFFF and invalid lead bytes", "\xf4\x90\x80\x80\xf5\xff", "\\xf4\\x90\\x80\\x80\\xf5\\xff"},
};

TEST(ReportText, DeviceTextCantDriveATerminal)
{
    for (const EscapeCase& c : ESCAPE_CASES)
        EXPECT_EQ(Escaped(c.text), c.shown) << c.what;
}

TEST(ReportText, ShortBufferStopsBeforeAnEscapeThatWouldNotFit)
{
    // The literal is split because c is a hex digit and would be read as part of the escape.
    EXPECT_EQ(Escaped("ab\x1b"
                      "cd",
                      5),
              "ab");  // "\x1b" needs four bytes, three are left
    // Two letters, four characters of escape and the NUL fill the seven bytes exactly.
    EXPECT_EQ(Escaped("ab\x1b"
                      "cd",
                      7),
              "ab\\x1b");
    EXPECT_EQ(Escaped("\xc3\xa9\xc3\xa9", 4), "\xc3\xa9");  // a character is never split
    // One byte has room for the NUL alone.
    EXPECT_EQ(Escaped("anything", 1), "");
}

}  // namespace
