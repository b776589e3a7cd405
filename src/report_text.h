#pragma once

#include <cstddef>

// Copies `text` into `out` (of `size` bytes, at least 1) so that it can't drive
// a terminal: printable ASCII and well-formed UTF-8 (C1 controls excepted) pass,
// a backslash becomes "\\", every other byte "\xHH". Stops before an escape that
// would not fit; always terminates `out`.
void EscapeReportText(const char* text, char* out, std::size_t size);
