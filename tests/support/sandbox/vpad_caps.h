#pragma once

#include <linux/input.h>

#include "vpad_profile.h"

// A profile's capability bits, as the kernel keeps them in struct input_dev.
constexpr int VPAD_LONG_BITS = 8 * sizeof(long);

struct PadBits {
    unsigned long ev[EV_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long key[KEY_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long abs[ABS_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long rel[REL_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long msc[MSC_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long ff[FF_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long prop[INPUT_PROP_CNT / VPAD_LONG_BITS + 1] = {};
    unsigned long none[KEY_CNT / VPAD_LONG_BITS + 1] = {};
};

// EV_SYN always; the types the lists imply and those the profile names.
void PadCapabilities(const PadProfile& profile, PadBits& bits);

bool TestBit(const unsigned long* bits, int n);
void SetBit(unsigned long* bits, int n, bool on);
