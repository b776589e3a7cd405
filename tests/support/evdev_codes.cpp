/*
 * Translates between input code names and numbers by scanning one table, included from a
 * generated-style list of name and code pairs. Both directions scan linearly and take the first
 * match, so the table's order decides which of several names for a code is returned.
 */
#include "evdev_codes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CodeName {
    const char* name;
    int code;
};

constexpr CodeName CODE_NAMES[] = {
#include "evdev_code_names.inc"
};

bool HasPrefix(const char* name, const char* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool EvdevCode(const std::string& word, const char* const* prefixes, int max, int& code)
{
    if (word.empty())
        return false;
    // Requiring a leading digit keeps out the signs and spaces strtol would accept.
    if (word[0] >= '0' && word[0] <= '9') {
        errno = 0;
        char* end = nullptr;
        // Base 0 reads "0x130" as 304; trailing characters, as in "12x", are rejected below.
        const long value = std::strtol(word.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || value < 0 || value > max)
            return false;
        code = static_cast<int>(value);
        return true;
    }
    for (const char* const* prefix = prefixes; *prefix != nullptr; ++prefix) {
        if (!HasPrefix(word.c_str(), *prefix))
            continue;
        for (const CodeName& entry : CODE_NAMES) {
            if (word == entry.name && entry.code <= max) {
                code = entry.code;
                return true;
            }
        }
    }
    return false;
}

std::string EvdevCodeName(const char* prefix, int code)
{
    for (const CodeName& entry : CODE_NAMES)
        if (entry.code == code && HasPrefix(entry.name, prefix))
            return entry.name;
    // Enough for "0x", eight digits and the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
    return hex;
}
