#pragma once

#include <string>
#include <vector>

// A pad as the kernel presents it through evdev: what a profile file (tests/support/pads/*.pad)
// describes, or the plain shape of a scenario's `pad` line. README.md here has the file format.

struct PadAxis {
    int code = 0;
    int minimum = 0;
    int maximum = 0;
    int fuzz = 0;
    int flat = 0;
    int resolution = 0;
    int rest = 0;   // the value before any event
};

struct PadProfile {
    std::string name;   // raw bytes, may be empty
    int bustype = 0;
    int vendor = 0;
    int product = 0;
    int version = 0;
    std::string phys;   // empty: the device has none (EVIOCGPHYS fails with ENOENT)
    std::string uniq;
    std::vector<int> keys;   // each list sorted, no repeats
    std::vector<PadAxis> axes;
    std::vector<int> rel;
    std::vector<int> ff;
    std::vector<int> props;
};

// A whole profile file; false with "line N: reason" in error.
bool ParsePadProfile(const std::string& text, PadProfile& profile, std::string& error);

// The plain shape: axes on ABS_X upward (hats' codes skipped) with -32768..32767 resting at 0,
// buttons on BTN_TRIGGER upward, hats on ABS_HAT0X/Y upward (-1..1), a ball as REL_X and REL_Y.
// False with a reason when a kernel device can't have that many.
bool PlainPadProfile(int axes, int buttons, int hats, int balls, const std::string& name, PadProfile& profile,
                     std::string& error);

// The code of the n-th button, axis or hat axis pair as the Linux drivers number them (buttons
// from BTN_JOYSTICK up, then the lower ones; axes by code, hats' codes skipped); -1 when none.
int PadButtonCode(const PadProfile& profile, int n);
int PadAxisCode(const PadProfile& profile, int n);
int PadHatCode(const PadProfile& profile, int n);   // its X code; Y is the next

const PadAxis* PadAxisInfo(const PadProfile& profile, int code);
bool PadHasKey(const PadProfile& profile, int code);
