#pragma once

#include <string>

// Appends one row (area, case, what was observed, pass/fail of the running
// test) to the rows file the robustness table is written from. Call it at the
// end of a test, after its assertions, so the verdict is the test's own.
void RecordOutcome(const std::string& area, const std::string& caseName, const std::string& observed);
