/*
 * Lists a folder's scenario texts as GoogleTest parameters and plays one of them as a test's body.
 * The listing and the test each read the file anew for the library of this process. Files that
 * parse but can't be played are left out of the list under the dummy driver alone; under x11 they
 * stay listed and their test skips itself with the reason.
 */
#include "scenario_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

// cppcheck-suppress unusedFunction  ; GoogleTest finds it by argument-dependent lookup
void PrintTo(const ScenarioFile& file, std::ostream* os)
{
    *os << file.path << " (" << ScenarioDriverName(file.driver) << ")";
}

std::vector<ScenarioFile> ScenarioFiles(const std::string& folder, ScenarioDriver driver)
{
    std::vector<ScenarioFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt")
            continue;
        Scenario scenario;
        std::string error;
        std::string why;
        if (ReadScenarioFile(entry.path().string(), CurrentSdlRuntime(), driver, scenario, error) &&
            driver == ScenarioDriver::Dummy && !ScenarioRunsUnder(scenario, driver, why))
            continue;
        files.push_back({entry.path().string(), driver});
    }
    // The directory iterator promises no order.
    std::sort(files.begin(), files.end(), [](const ScenarioFile& a, const ScenarioFile& b) { return a.path < b.path; });
    return files;
}

std::string ScenarioFileTestName(const testing::TestParamInfo<ScenarioFile>& info)
{
    std::string name = fs::path(info.param.path).stem().string();
    // GoogleTest takes letters, digits and underscores here, so "two-pads.txt" becomes "two_pads".
    // Names must stay unique, so two stems may not differ in punctuation alone.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

void PlayScenarioFile(const ScenarioFile& file)
{
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ReadScenarioFile(file.path, CurrentSdlRuntime(), file.driver, scenario, error)) << error;
    std::string why;
    if (!ScenarioRunsUnder(scenario, file.driver, why))
        GTEST_SKIP() << why;
    const ScenarioOutcome outcome = RunScenario(scenario, file.driver);
    EXPECT_EQ(FailureText(outcome), "");
}
