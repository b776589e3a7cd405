#pragma once

// CLOCK_MONOTONIC in nanoseconds, the time base of the kit's and the benchmarks' logs.
#include <time.h>

inline long long NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
