#pragma once

#include <string>

#include <gtest/gtest.h>

// A robustness case's row in docs/robustness.md, one case per test: prints the line
//   observed: <area> | <case> | <what the program did>
// on standard output, where CTest's record of the test (ctest --output-junit) keeps it beside the
// test's verdict; scripts/robustness-table.sh writes the table from those records. Tabs, line
// breaks and '|' in the texts become blanks.
void PrintObserved(const std::string& area, const std::string& caseName, const std::string& observed);

// A case's name as a GoogleTest name: letters and digits kept, every other run of characters one '_'.
std::string CaseTestName(const std::string& caseName);

// INSTANTIATE_TEST_SUITE_P's name for a case of a table whose rows have a `name`.
template <class Case> std::string CaseParamName(const testing::TestParamInfo<Case>& info)
{
    return CaseTestName(info.param.name);
}
