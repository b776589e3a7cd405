// Every scenario file, played against the unchanged program in a real X window and, where it needs
// no window manager's focus, under the dummy driver too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

struct ScenarioFile {
    std::string path;
    ScenarioDriver driver;
};

void PrintTo(const ScenarioFile& file, std::ostream* os)
{
    *os << file.path << " (" << ScenarioDriverName(file.driver) << ")";
}

// The files a driver can play; one it can't is left out of its list.
std::vector<ScenarioFile> ScenarioFiles(ScenarioDriver driver)
{
    std::vector<ScenarioFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(E2E_SCENARIO_DIR)) {
        if (entry.path().extension() != ".txt")
            continue;
        Scenario scenario;
        std::string error;
        std::string why;
        // A file that doesn't parse is kept, so its test reports why.
        if (ReadScenarioFile(entry.path().string(), CurrentSdlRuntime(), driver, scenario, error) &&
            driver == ScenarioDriver::Dummy && !ScenarioRunsUnder(scenario, driver, why))
            continue;
        files.push_back({entry.path().string(), driver});
    }
    std::sort(files.begin(), files.end(), [](const ScenarioFile& a, const ScenarioFile& b) { return a.path < b.path; });
    return files;
}

std::string TestName(const testing::TestParamInfo<ScenarioFile>& info)
{
    std::string name = fs::path(info.param.path).stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class WholeProgram : public testing::TestWithParam<ScenarioFile> {};

TEST_P(WholeProgram, Scenario)
{
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ReadScenarioFile(GetParam().path, CurrentSdlRuntime(), GetParam().driver, scenario, error)) << error;
    std::string why;
    if (!ScenarioRunsUnder(scenario, GetParam().driver, why))
        GTEST_SKIP() << why;
    const ScenarioOutcome outcome = RunScenario(scenario, GetParam().driver);
    EXPECT_EQ(FailureText(outcome), "");
}

INSTANTIATE_TEST_SUITE_P(Run, WholeProgram, testing::ValuesIn(ScenarioFiles(ScenarioDriver::X11)), TestName);
INSTANTIATE_TEST_SUITE_P(Headless, WholeProgram, testing::ValuesIn(ScenarioFiles(ScenarioDriver::Dummy)), TestName);

}  // namespace
