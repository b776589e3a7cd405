/*
 * Appends one tab-separated row per call to a shared rows file, with the running test's result so
 * far as the verdict.
 */
#include "outcome_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string Clean(std::string text)
{
    // A tab or newline inside a field would break the row apart, so "a|b" is stored as "a b".
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '|')
            c = ' ';
    }
    return text;
}

}  // namespace

void RecordOutcome(const std::string& area, const std::string& caseName, const std::string& observed)
{
    const std::string verdict = ::testing::Test::HasFailure() ? "FAIL" : "pass";
    const std::string row = Clean(area) + "\t" + Clean(caseName) + "\t" + Clean(observed) + "\t" + verdict + "\n";
    // One write on an O_APPEND descriptor, so rows from parallel tests never interleave.
    const int fd = ::open(ROBUST_ROWS_FILE, O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0) << "can't open " << ROBUST_ROWS_FILE;
    const ssize_t written = ::write(fd, row.data(), row.size());
    ::close(fd);
    // A short write fails the test, though its row's verdict is already settled.
    ASSERT_EQ(written, static_cast<ssize_t>(row.size()));
}
