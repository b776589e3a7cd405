#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "scenario_run.h"

// The resource calls of a traced run, in order: "eventstate 1", "open 0" (or "open 7 failed"),
// "close 0" (the joystick that handle was opened as), "free 1" (the second picture converted to the
// display format; frees of other surfaces are left out, and frees in a row are listed by picture),
// "quit".
std::vector<std::string> ResourceCalls(const std::string& trace);

// The resource calls of a run that opens pad 0, shows the three pictures and is quit. Pictures 0, 1
// and 2 are the pad picture, the arrow sheet and the bullseye, as converted.
inline const std::vector<std::string> NORMAL_END = {"eventstate 1", "open 0", "close 0", "free 0",
                                                    "free 1",       "free 2", "quit"};

// One run's outcome for the table: exit status or signal, and the stderr line count.
std::string Summary(const RunResult& result);

// Resident memory (VmRSS, kB) and open descriptors of a running process; -1 when unreadable.
long ResidentKb(pid_t pid);
long OpenDescriptors(pid_t pid);

// True when this test binary (and so the program it runs) is built with AddressSanitizer.
bool SanitizerBuild();
