#pragma once

#include <string>

// Appends one row (area, case, what was observed, pass/fail) to the rows file the
// robustness table is written from. Call it after a case's assertions: the verdict
// is FAIL when any assertion failed since the test's previous row (or its start). On classic
// SDL 1.2 the area says so, and $ROBUST_ROWS_FILE (when set) names the rows file.
void RecordOutcome(const std::string& area, const std::string& caseName, const std::string& observed);
