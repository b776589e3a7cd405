#include "report_text.h"

#include <cstdio>
#include <cstring>

namespace {

// Well-formed UTF-8 by its lead byte: the sequence's length, the lead bytes, and the range
// its second byte must lie in (the later ones lie in 0x80..0xbf). After 0xc2 it starts at 0xa0
// to leave out the C1 controls, U+0080 to U+009F, which a terminal may obey.
struct Utf8Lead {
    int length;
    unsigned char first, last;
    unsigned char secondLowest, secondHighest;
};

constexpr Utf8Lead UTF8_LEADS[] = {
    {2, 0xc2, 0xc2, 0xa0, 0xbf}, {2, 0xc3, 0xdf, 0x80, 0xbf}, {3, 0xe0, 0xe0, 0xa0, 0xbf},
    {3, 0xe1, 0xec, 0x80, 0xbf}, {3, 0xed, 0xed, 0x80, 0x9f}, {3, 0xee, 0xef, 0x80, 0xbf},
    {4, 0xf0, 0xf0, 0x90, 0xbf}, {4, 0xf1, 0xf3, 0x80, 0xbf}, {4, 0xf4, 0xf4, 0x80, 0x8f},
};

// Length of the well-formed UTF-8 sequence at `s`, or 0.
int Utf8Length(const unsigned char* s)
{
    for (const Utf8Lead& lead : UTF8_LEADS) {
        if (s[0] < lead.first || s[0] > lead.last)
            continue;
        if (s[1] < lead.secondLowest || s[1] > lead.secondHighest)
            return 0;
        for (int i = 2; i < lead.length; ++i) {
            if (s[i] < 0x80 || s[i] > 0xbf)
                return 0;
        }
        return lead.length;
    }
    return 0;
}

}  // namespace

void EscapeReportText(const char* text, char* out, std::size_t size)
{
    std::size_t used = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0) {
        char piece[8];
        std::size_t length;
        if (*s == '\\') {
            piece[0] = piece[1] = '\\';
            length = 2;
            s += 1;
        } else if (*s >= 0x20 && *s < 0x7f) {
            piece[0] = static_cast<char>(*s);
            length = 1;
            s += 1;
        } else if (const int sequence = Utf8Length(s)) {
            std::memcpy(piece, s, static_cast<std::size_t>(sequence));
            length = static_cast<std::size_t>(sequence);
            s += sequence;
        } else {
            std::snprintf(piece, sizeof piece, "\\x%02x", *s);
            length = 4;
            s += 1;
        }
        if (used + length >= size)
            break;
        std::memcpy(out + used, piece, length);
        used += length;
    }
    out[used] = '\0';
}
