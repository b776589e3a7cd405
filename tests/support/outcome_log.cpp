#include "outcome_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "testkit.h"

namespace {

std::string Clean(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '|')
            c = ' ';
    }
    return text;
}

// Failures since the previous row of the same test, so a table-driven test gives each case its own verdict.
bool FailedSinceLastRow()
{
    static const ::testing::TestInfo* test = nullptr;
    static int seen = 0;
    const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
    if (now == nullptr)  // a row written outside any test has no failures of its own
        return false;
    if (now != test) {
        test = now;
        seen = 0;
    }
    const ::testing::TestResult* result = now->result();
    bool failed = false;
    for (; seen < result->total_part_count(); ++seen)
        failed = failed || result->GetTestPartResult(seen).failed();
    return failed;
}

}  // namespace

void RecordOutcome(const std::string& area, const std::string& caseName, const std::string& observed)
{
    const std::string verdict = FailedSinceLastRow() ? "FAIL" : "pass";
    // The classic runs' rows stand apart in the table, under the same case names.
    const std::string where = OnClassicSdl() ? area + " (classic SDL 1.2)" : area;
    const std::string row = Clean(where) + "\t" + Clean(caseName) + "\t" + Clean(observed) + "\t" + verdict + "\n";
    // The classic runs name a rows file of their own.
    const char* chosen = std::getenv("ROBUST_ROWS_FILE");
    const char* path = chosen != nullptr && *chosen != '\0' ? chosen : ROBUST_ROWS_FILE;
    // One write on an O_APPEND descriptor, so rows from parallel tests never interleave.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0) << "can't open " << path;
    const ssize_t written = ::write(fd, row.data(), row.size());
    ::close(fd);
    ASSERT_EQ(written, static_cast<ssize_t>(row.size()));
}
