// The real program under valgrind memcheck, through a wrapper the kit starts in its place.
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "observed.h"
#include "png_variants.h"
#include "program_helpers.h"
#include "scenario_run.h"
#include "testkit.h"

namespace {

// Distinct from the 0 and 1 the cases expect, so a memcheck finding also shows as a wrong exit
// status.
constexpr int VALGRIND_ERROR_STATUS = 97;

// valgrind in the program's place; the preload goes to padwatch only, not to valgrind's own launcher.
std::string MemcheckWrapper(const std::string& logPath)
{
    // `exec` lets valgrind take over the shell's process, so the kit waits on valgrind itself and
    // gets its status. `--trace-children=yes` is needed because `env` starts padwatch by another
    // exec, which memcheck would otherwise not follow. `--log-file` keeps the reports out of the
    // standard error that the test searches for the program's lines.
    return "#!/bin/sh\nexec valgrind --tool=memcheck --error-exitcode=" + std::to_string(VALGRIND_ERROR_STATUS) +
           " --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite"
           " --num-callers=40 --trace-children=yes --suppressions=" VALGRIND_SUPPRESSIONS " --log-file=" +
           logPath + " env LD_PRELOAD=" + PreloadList() + " " + PadwatchExecutable() + "\n";
}

// The figures memcheck gives for the padwatch process (the log also holds the env process).
struct Figures {
    // -1 means no such line was found, so an empty or cut-off log fails the checks for 0 instead
    // of passing them.
    long errors = -1;
    long definitelyLost = -1;
    long invalidAccesses = 0;
    // Only reported, never checked.
    long suppressedBytes = 0;
};

// Takes the largest figure of each kind over all processes in the log, so one process's zero can't
// hide another's errors: summaries of 0 and 3 errors give 3.
Figures Parse(const std::string& log)
{
    Figures figures;
    const std::regex errors(R"(ERROR SUMMARY: ([0-9,]+) errors)");
    const std::regex lost(R"(definitely lost: ([0-9,]+) bytes)");
    const std::regex suppressed(R"(suppressed: ([0-9,]+) bytes)");
    // Memcheck groups thousands with commas, and `stol` stops at the first one: "1,234" would read
    // as 1 unless they were removed.
    auto number = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return std::stol(text);
    };
    for (const std::string& line : Lines(log)) {
        std::smatch m;
        if (std::regex_search(line, m, errors))
            figures.errors = std::max(figures.errors, number(m[1]));
        if (std::regex_search(line, m, lost))
            figures.definitelyLost = std::max(figures.definitelyLost, number(m[1]));
        if (std::regex_search(line, m, suppressed))
            figures.suppressedBytes = std::max(figures.suppressedBytes, number(m[1]));
        // With every heap block freed, memcheck prints this line in place of a leak summary. It
        // counts as 0 lost bytes, which lifts the -1 but leaves a larger figure alone.
        if (line.find("no leaks are possible") != std::string::npos)
            figures.definitelyLost = std::max(figures.definitelyLost, 0L);
        if (line.find("Invalid read") != std::string::npos || line.find("Invalid write") != std::string::npos)
            ++figures.invalidAccesses;
    }
    return figures;
}

// Which pictures the test puts in place of the standard ones before the run.
enum class Pictures { Standard, HalfBullseye, OddSizes };

struct MemcheckCase {
    const char* name;
    const char* scenario;
    Pictures pictures;
    // The status padwatch itself should end with; non-zero also means the run must stop at loading
    // the pictures.
    int exitStatus;
};

// Every mark on, then off: each blit clips against a picture or the window.
constexpr const char* ALL_MARKS =
    "pad 2 6 0 0 Memcheck Pad\n"
    "at 2 button 0 0 1\nat 2 button 0 1 1\nat 2 button 0 2 1\nat 2 button 0 3 1\nat 2 button 0 4 1\n"
    "at 2 button 0 5 1\nat 2 axis 0 0 -32768\nat 2 axis 0 1 -32768\nat 4 axis 0 0 32767\nat 4 axis 0 1 32767\n"
    "at 6 button 0 0 0\nat 6 button 0 1 0\nat 6 button 0 2 0\nat 6 button 0 3 0\nat 6 button 0 4 0\n"
    "at 6 button 0 5 0\nat 6 axis 0 0 0\nat 6 axis 0 1 0\nat 8 quit\n";

// Keys are SDL key symbols: 257 is keypad 1, 55 is '7' (no such pad, so the fall-back runs), 48 is
// '0' and 49 is '1'. Key 48 comes both before and after pad 0 is detached, so reopening is tried
// with the pad present and gone.
constexpr MemcheckCase CASES[] = {
    {"whole run: two pads, buttons, axes, switches, unplugging, quit",
     "pad 2 8 0 0 Memcheck Zero\npad 3 4 0 0 Memcheck One\n"
     "at 2 button 0 0 1\nat 2 button 0 5 1\nat 2 button 0 7 1\nat 3 axis 0 0 -32768\nat 3 axis 0 1 32767\n"
     "at 5 button 0 0 0\nat 5 button 0 5 0\nat 5 button 0 7 0\nat 6 axis 0 0 0\n"
     "at 8 key 257\nat 10 button 1 2 1\nat 12 key 55\nat 14 key 48\nat 16 detach 0\nat 18 key 48\n"
     "at 20 key 49\nat 22 quit\n",
     Pictures::Standard, 0},
    {"failed start: bullseye truncated", "pad 2 6 0 0 Memcheck Pad\nat 2 quit\n", Pictures::HalfBullseye, 1},
    {"1 x 1 pad picture, 1 x 1 arrow sheet, 4000 x 4000 bullseye, every mark on and off", ALL_MARKS, Pictures::OddSizes,
     0},
};

void PrintTo(const MemcheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class Memcheck : public testing::TestWithParam<MemcheckCase> {};

TEST_P(Memcheck, NoInvalidAccessOrDefiniteLeak)
{
    const MemcheckCase& c = GetParam();
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    Scenario run;
    run.name = "memcheck";
    run.padScript = Lines(c.scenario);
    // The wrapper sets LD_PRELOAD itself, once valgrind is already running.
    run.preload = false;
    run.checkEnd = false;  // the exit status and report are checked below, with the log
    // Memcheck slows a program many times over, hence far more than the 20 seconds of the plain
    // runs.
    run.timeoutSeconds = 240;
    if (c.pictures == Pictures::OddSizes) {
        const std::pair<const char*, std::vector<std::uint8_t>> odd[] = {
            {"dorvane.png", EncodeKindPng(PngKind::Rgb8, 1, 1, {30, 60, 120})},
            {"arrowed.png", EncodeKindPng(PngKind::Rgb8, 1, 1, {240, 200, 0})},
            {"bullseye.png", EncodeKindPng(PngKind::Rgb8, 4000, 4000, {200, 20, 30})}};
        for (const auto& [picture, bytes] : odd) {
            ASSERT_TRUE(WriteFile(scratch.path + "/" + picture, bytes));
            run.replaced.emplace_back(picture, scratch.path + "/" + picture);
        }
    }
    // The first half keeps the PNG's opening bytes, so decoding can begin and then runs out of
    // data, which tests the clean-up of a half-done load.
    if (c.pictures == Pictures::HalfBullseye) {
        std::string bytes = ReadFile(PictureDataDir() + "/bullseye.png");
        ASSERT_FALSE(bytes.empty());
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(WriteFile(scratch.path + "/half-bullseye.png", bytes));
        run.replaced.emplace_back("bullseye.png", scratch.path + "/half-bullseye.png");
    }
    const std::string logPath = scratch.path + "/memcheck.log";
    run.executable = scratch.path + "/memcheck.sh";
    ASSERT_TRUE(WriteFile(run.executable, MemcheckWrapper(logPath)));
    // The kit starts the wrapper as a program, so it needs the execute bit.
    ASSERT_EQ(chmod(run.executable.c_str(), 0755), 0);
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    const std::string log = ReadFile(logPath);
    const Figures figures = Parse(log);
    EXPECT_EQ(FailureText(outcome), "");
    EXPECT_EQ(result.exitStatus, c.exitStatus) << Summary(result) << "\n" << result.err << log;
    // The total already includes definite leaks, through `--errors-for-leak-kinds`, and invalid
    // accesses; the two checks below tell which kind it was.
    EXPECT_EQ(figures.errors, 0) << log;
    EXPECT_EQ(figures.definitelyLost, 0) << log;
    EXPECT_EQ(figures.invalidAccesses, 0) << log;
    // Shows that the run got far enough for its figures to mean something: the failed load, the
    // switch to the second pad, or the release of the last button in ALL_MARKS. The status is
    // tested first, so HalfBullseye never reaches the choice by pictures.
    const char* expectedLine = c.exitStatus != 0                  ? "Can't load image set!\n"
                               : c.pictures == Pictures::Standard ? "Opened Joystick 1\n"
                                                                  : "STICK0] Joy Button 5 up\n";
    EXPECT_NE(result.err.find(expectedLine), std::string::npos) << result.err;
    PrintObserved("valgrind memcheck", c.name,
                  Summary(result) + "; " + std::to_string(figures.errors) + " errors, " +
                      std::to_string(figures.invalidAccesses) + " invalid reads or writes, " +
                      std::to_string(figures.definitelyLost) + " bytes definitely lost (" +
                      std::to_string(figures.suppressedBytes) +
                      " bytes of library leaks suppressed, tests/support/valgrind.supp)");
}

// The case names hold spaces and punctuation, which GoogleTest doesn't allow in test names, so
// they can't be returned as they stand.
INSTANTIATE_TEST_SUITE_P(ProgramMemcheck, Memcheck, testing::ValuesIn(CASES), CaseParamName<MemcheckCase>);

}  // namespace
