#pragma once

#include <string>

// The kernel's input code names, as libevdev knows them.

// The code of a name of the type's codes (KEY_ or BTN_ for EV_KEY, ABS_ for EV_ABS, ...), or of a
// plain number (decimal or 0x hex) in the type's range; false when neither.
bool EvdevCode(const std::string& word, int type, int& code);

// The code's name ("BTN_SOUTH" for EV_KEY 0x130), or the number in hex when it has none.
std::string EvdevCodeName(int type, int code);
