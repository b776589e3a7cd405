#pragma once

#include <string>

#include "vpad_profile.h"

// Pads as the kernel's evdev presents them, at the C library's boundary: a scratch folder stands
// in for /dev/input (one event<N> entry per plugged pad N), opening an entry hands out one end of
// a socket pair, the pad writes struct input_event records to the other end, and the ioctls are
// answered as evdev does (vpad_libc.cpp holds the interposed calls). README.md here says more.

// Makes the folder, in VPAD_INPUT_PARENT, else TMPDIR, else /tmp; false with a reason.
bool EvdevStart(std::string& error);
// Removes the folder and its entries (at exit).
void EvdevStop();
const std::string& EvdevFolder();

// Adds the next pad (numbered from 0 in the order added); plugged in at once unless later. False with a reason.
bool EvdevAddPad(const PadProfile& profile, bool plugged, std::string& error);
const PadProfile* EvdevPadProfile(int pad);

// A refused pad's node is there but not readable by the user: every open fails with EACCES.
void EvdevRefuse(int pad);

// Each false when the pad is unknown, unplugged (plug: plugged already) or lacks the code.
bool EvdevPlug(int pad);
bool EvdevUnplug(int pad);
// Changes go out as one report per pad at the next EvdevFlush, the kernel's way: values equal to
// the current one (after the axis's fuzz) are dropped, and a report with nothing in it is not sent.
bool EvdevKey(int pad, int code, int value);
bool EvdevAbs(int pad, int code, int value);
void EvdevFlush();

// For the interposed calls. A path under /dev/input, rewritten into the folder; false for others.
bool EvdevRedirect(const char* path, std::string& redirected);
// The pad whose entry a /dev/input path names and is plugged, or -1.
int EvdevEntryPad(const char* path);
// open() of a pad's entry: a descriptor, or -1 with errno.
int EvdevOpen(int pad, int flags);
bool EvdevIsClient(int fd);
// -1 with errno ENODEV once the pad is unplugged (checked before the real read).
bool EvdevClientGone(int fd);
int EvdevIoctl(int fd, unsigned long request, void* argument);
void EvdevClose(int fd);
// The character device an entry or descriptor stands for.
unsigned long EvdevDeviceNumber(int pad);
int EvdevClientPad(int fd);
