#pragma once

// True when an event device in /dev/input that this user may read has an absolute axis (hats
// aside) whose flat zone is a quarter of its range or more. Where SDL's Linux drivers take such
// a flat off the value, their correction turns the axis round (or, at exactly a quarter, stills it).
bool WideKernelFlatPresent();
