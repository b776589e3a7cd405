#pragma once

#include <map>
#include <string>
#include <vector>

// A pad as the kernel presents it through evdev: what a profile describes (an evemu device
// description, tests/support/sandbox/pads/<stem>.evemu, with its key file <stem>.ini beside it), or the
// plain shape of a scenario's `pad` line. README.md here has the formats.

struct PadAxis {
    int code = 0;
    int minimum = 0;
    int maximum = 0;
    int fuzz = 0;
    int flat = 0;
    int resolution = 0;
    int rest = 0;  // the value before any event
};

struct PadProfile {
    std::string name;  // raw bytes, may be empty
    int bustype = 0;
    int vendor = 0;
    int product = 0;
    int version = 0;
    std::string phys;  // empty: the device has none (EVIOCGPHYS fails with ENOENT)
    std::string uniq;
    std::vector<int> types;  // EV_ types beyond those the lists below imply (EV_MSC with no codes)
    std::vector<int> keys;   // each list sorted, no repeats
    std::vector<PadAxis> axes;
    std::vector<int> rel;
    std::vector<int> msc;
    std::vector<int> ff;
    std::vector<int> props;
};

// An evemu device description, as `evemu-describe` prints it (read by libevemu); every axis rests
// in the middle of its range. False with "line <n>: <reason>", or with the path given
// "<path>:<n>: <reason>".
bool ParseEvemuProfile(const std::string& text, PadProfile& profile, std::string& error);
bool ParseEvemuProfile(const std::string& text, const std::string& path, PadProfile& profile, std::string& error);

// What a profile's key file adds: [device] phys= and uniq=, [rest] <ABS_ name>=<value> for axes
// that rest elsewhere than in the middle. False with the reason.
bool ApplyPadKeyFile(const std::string& text, PadProfile& profile, std::string& error);

// <folder>/<stem>.evemu and, when there is one, <folder>/<stem>.ini.
bool LoadPadProfile(const std::string& folder, const std::string& stem, PadProfile& profile, std::string& error);

// The key file's [pad] title= and [labels] <KEY_, BTN_ or ABS_ name>=<what the control is on the
// pad>. False with the reason.
struct PadLabels {
    std::string title;
    std::map<int, std::string> keys;
    std::map<int, std::string> axes;
};
bool ParsePadLabels(const std::string& text, PadLabels& labels, std::string& error);

// The plain shape: axes on ABS_X upward (hats' codes skipped) with -32768..32767 resting at 0,
// buttons on BTN_TRIGGER upward, hats on ABS_HAT0X/Y upward (-1..1), a ball as REL_X and REL_Y.
// False with a reason when a kernel device can't have that many.
bool PlainPadProfile(int axes, int buttons, int hats, int balls, const std::string& name, PadProfile& profile,
                     std::string& error);

// The code of the n-th button, axis or hat axis pair as the Linux drivers number them (buttons
// from BTN_JOYSTICK up, then the lower ones; axes by code, hats' codes skipped); -1 when none.
int PadButtonCode(const PadProfile& profile, int n);
int PadAxisCode(const PadProfile& profile, int n);
int PadHatCode(const PadProfile& profile, int n);  // its X code; Y is the next

const PadAxis* PadAxisInfo(const PadProfile& profile, int code);
bool PadHasKey(const PadProfile& profile, int code);
