#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testkit.h"

// The five lines the program writes when it opens a joystick.
std::string Description(int index, const std::string& name, int axes, int buttons, int balls = 0);

std::string ButtonLine(int stick, int button, bool down);

// "" when equal, else where the two texts part (line number, both lines) and the line counts.
std::string FirstDifference(const std::string& expected, const std::string& actual);

// One run's outcome for the table: exit status or signal, and the stderr line count.
std::string Summary(const RunResult& result);

// Resident memory (VmRSS, kB) and open descriptors of a running process; -1 when unreadable.
long ResidentKb(pid_t pid);
long OpenDescriptors(pid_t pid);

// True when this test binary (and so the program it runs) is built with AddressSanitizer.
bool SanitizerBuild();
