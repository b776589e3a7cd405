// Every scenario file, played against the unchanged program in a real X window (tests/headless
// plays those that need no window manager's focus under the dummy driver).
#include <gtest/gtest.h>

#include "scenario_files.h"

namespace {

class WholeProgram : public testing::TestWithParam<ScenarioFile> {};

TEST_P(WholeProgram, Scenario)
{
    PlayScenarioFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Run, WholeProgram, testing::ValuesIn(ScenarioFiles(SCENARIO_DIR, ScenarioDriver::X11)),
                         ScenarioFileTestName);

}  // namespace
