#pragma once

#include <string>

// The kernel's input code names (<linux/input-event-codes.h>, FF_ from <linux/input.h>).

// The number of a name with one of the prefixes (a null-ended list, say {"KEY_", "BTN_", nullptr}), or a
// plain number (decimal or 0x hex); false when neither, or outside 0..max.
bool EvdevCode(const std::string& word, const char* const* prefixes, int max, int& code);

// The first name with the prefix for code ("BTN_SOUTH" for 0x130 with "BTN_"), or the number in hex.
std::string EvdevCodeName(const char* prefix, int code);
