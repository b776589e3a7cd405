// The scenario files of tests/window/scenarios that need no window manager's focus, played against
// the unchanged program under the dummy driver.
#include <gtest/gtest.h>

#include "scenario_files.h"

namespace {

class WholeProgram : public testing::TestWithParam<ScenarioFile> {};

TEST_P(WholeProgram, Scenario)
{
    PlayScenarioFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Headless, WholeProgram, testing::ValuesIn(ScenarioFiles(SCENARIO_DIR, ScenarioDriver::Dummy)),
                         ScenarioFileTestName);

}  // namespace
