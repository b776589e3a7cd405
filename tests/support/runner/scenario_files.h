#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scenario_run.h"

// The scenario files of a folder as test cases: each file a driver can play, once per driver. The
// window suite plays them in a real X window, the headless one under the dummy driver.
struct ScenarioFile {
    std::string path;
    ScenarioDriver driver;
};

void PrintTo(const ScenarioFile& file, std::ostream* os);

// The folder's .txt files in name order, but those the driver can't play; one that doesn't parse
// is kept, so its test reports why.
std::vector<ScenarioFile> ScenarioFiles(const std::string& folder, ScenarioDriver driver);

// The file's stem, as a test name.
std::string ScenarioFileTestName(const testing::TestParamInfo<ScenarioFile>& info);

// The test's body: reads the file, skips it where the driver can't play it, plays it and fails with
// what went otherwise.
void PlayScenarioFile(const ScenarioFile& file);
