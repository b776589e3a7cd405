#pragma once

#include <string>

#include "vpad_profile.h"

// Pads as the kernel's evdev presents them, in a umockdev testbed made inside this process (which
// must run under umockdev's preload, libumockdev-preload.so.0, first in LD_PRELOAD): each plugged
// pad is an input/input<serial> device with its input/event<N> node in the testbed's sysfs and
// udev database (the node numbered in plugging order), plugs and unplugs send the kernel's uevents, and a umockdev ioctl handler on each
// node answers the ioctls and reads as evdev does. README.md here says more.

// Whether umockdev's preload is loaded into this process.
bool EvdevSandboxLoaded();
// Makes the testbed (its folder in $TMPDIR, else /tmp); false with a reason.
bool EvdevStart(std::string& error);
// Removes the testbed and its folder (at exit).
void EvdevStop();
// The testbed's root folder (UMOCKDEV_DIR).
const std::string& EvdevFolder();

// Adds the next pad (numbered from 0 in the order added); plugged in at once unless later. False with a reason.
bool EvdevAddPad(const PadProfile& profile, bool plugged, std::string& error);
const PadProfile* EvdevPadProfile(int pad);

// A refused pad's node is there but not readable by the user (mode 000): every open fails with
// EACCES. A process with the capability to override file modes (root) must drop it first:
// EvdevDropFileOverride.
void EvdevRefuse(int pad);
bool EvdevAnyRefused();
// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the process's effective and permitted
// sets; false with a reason.
bool EvdevDropFileOverride(std::string& error);

// Each false when the pad is unknown, unplugged (plug: plugged already) or lacks the code.
bool EvdevPlug(int pad);
bool EvdevUnplug(int pad);
// Changes go out as one report per pad at the next EvdevFlush, the kernel's way: values equal to
// the current one (after the axis's fuzz) are dropped, and a report with nothing in it is not sent.
bool EvdevKey(int pad, int code, int value);
bool EvdevAbs(int pad, int code, int value);
void EvdevFlush();
// Open descriptors of every pad's nodes (closed ones forgotten first).
int EvdevClientCount();

// The node of the pad's current (or last) plug, /dev/input/event<N> as the program names it; ""
// before its first. Nodes are numbered in plugging order and never reused within a run.
std::string EvdevNode(int pad);
// The udev properties of a profile's event node as udev's input_id builtin sets them, each
// "ID_INPUT_...=1" (ID_INPUT=1 first).
std::string EvdevInputIdProperties(const PadProfile& profile);
