#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes to a blocking descriptor that may not block for long: a shared description of a pipe or
// terminal, where poll promised more room than there is. A timer signal (SIGALRM, to the thread
// that called StartBoundedWrites) ends a write after BOUNDED_WRITE_NS, and the write returns what
// it took, or fails with EINTR.

constexpr long BOUNDED_WRITE_NS = 2000000;

// Makes the timer and installs its handler (once; later calls only answer). False where no timer
// can be made: writes would then not be bounded.
bool StartBoundedWrites();

// write(2) of `bytes` to `fd`, ended after BOUNDED_WRITE_NS; `expired` says whether the time ran out.
// Keeps the write's errno.
ssize_t BoundedWrite(int fd, const char* bytes, std::size_t length, bool& expired);
