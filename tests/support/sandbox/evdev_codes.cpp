/*
 * Turns event code words into numbers and back, with libevdev supplying the names and the highest
 * code of each event type.
 */
#include "evdev_codes.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool EvdevCode(const std::string& word, int type, int& code)
{
    const int max = libevdev_event_type_get_max(static_cast<unsigned>(type));
    if (word.empty() || max < 0)
        return false;
    if (word[0] >= '0' && word[0] <= '9') {
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 0);
        // `*end` turns away trailing text such as "12x", and errno a number too big for a long.
        // The range is tested on the long, before the cast to int could cut it down.
        if (errno != 0 || *end != '\0' || value < 0 || value > max)
            return false;
        code = static_cast<int>(value);
        return true;
    }
    const int named = libevdev_event_code_from_name(static_cast<unsigned>(type), word.c_str());
    if (named < 0)
        return false;
    code = named;
    return true;
}

std::string EvdevCodeName(int type, int code)
{
    if (const char* name = libevdev_event_code_get_name(static_cast<unsigned>(type), static_cast<unsigned>(code)))
        return name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
    return hex;
}
