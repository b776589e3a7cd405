#pragma once

#include <string>

#include "vpad_profile.h"

// How a pad looks in sysfs and the udev database once the kernel and udev have seen it.

// The sysfs path (below /sys) of input device <serial> and of its event node <node>.
std::string PadInputPath(int serial);
std::string PadEventPath(int serial, int node);

// The udev properties udev's input_id builtin gives a device with these capabilities, one
// "KEY=1" per line (ID_INPUT=1 first).
std::string InputIdProperties(const PadProfile& profile);

// The two devices in umockdev's record format (umockdev-record's): the input parent with the
// kernel's attributes and uevent variables, and its event node with DEVNAME, MAJOR and MINOR.
std::string PadUdevRecord(const PadProfile& profile, int serial, int node);
