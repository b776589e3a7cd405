/*
 * Packs a pad profile's code lists into bit arrays made of unsigned longs, and reads or changes
 * single bits in such arrays. Filling from a profile sets bits and clears none, so the caller
 * hands in a zeroed PadBits.
 */
#include "vpad_caps.h"

#include <utility>

bool TestBit(const unsigned long* bits, int n)
{
    // With 64-bit longs, code 0x130 (304) is bit 48 of word 4, as 304 / 64 = 4 and 304 % 64 = 48.
    // The caller keeps n inside the array.
    return (bits[n / VPAD_LONG_BITS] >> (n % VPAD_LONG_BITS)) & 1UL;
}

void SetBit(unsigned long* bits, int n, bool on)
{
    // The 1 must be an unsigned long: the shift can reach 63, past the width of an int.
    const unsigned long mask = 1UL << (n % VPAD_LONG_BITS);
    if (on)
        bits[n / VPAD_LONG_BITS] |= mask;
    else
        bits[n / VPAD_LONG_BITS] &= ~mask;
}

void PadCapabilities(const PadProfile& profile, PadBits& bits)
{
    SetBit(bits.ev, EV_SYN, true);
    for (int type : profile.types)
        SetBit(bits.ev, type, true);
    for (int code : profile.keys)
        SetBit(bits.key, code, true);
    for (const PadAxis& axis : profile.axes)
        SetBit(bits.abs, axis.code, true);
    for (int code : profile.rel)
        SetBit(bits.rel, code, true);
    for (int code : profile.msc)
        SetBit(bits.msc, code, true);
    for (int code : profile.ff)
        SetBit(bits.ff, code, true);
    for (int code : profile.props)
        SetBit(bits.prop, code, true);
    // The lists imply their types; a description may also name a type without codes.
    const std::pair<int, bool> implied[] = {{EV_KEY, !profile.keys.empty()},
                                            {EV_ABS, !profile.axes.empty()},
                                            {EV_REL, !profile.rel.empty()},
                                            {EV_MSC, !profile.msc.empty()},
                                            {EV_FF, !profile.ff.empty()}};
    for (const auto& [type, present] : implied)
        if (present)
            SetBit(bits.ev, type, true);
}
