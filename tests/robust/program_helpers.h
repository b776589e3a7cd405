#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testkit.h"

// One run's outcome for the table: exit status or signal, and the stderr line count.
std::string Summary(const RunResult& result);

// Resident memory (VmRSS, kB) and open descriptors of a running process; -1 when unreadable.
long ResidentKb(pid_t pid);
long OpenDescriptors(pid_t pid);

// True when this test binary (and so the program it runs) is built with AddressSanitizer.
bool SanitizerBuild();
