// The scenario files as one test each, built once per driver: in a real X window (tests/window,
// every file) and, with SCENARIO_HEADLESS, under the dummy driver (tests/headless, the files that
// need no window manager's focus).
#include <gtest/gtest.h>

#include "scenario_files.h"

namespace {

class WholeProgram : public testing::TestWithParam<ScenarioFile> {};

TEST_P(WholeProgram, Scenario)
{
    PlayScenarioFile(GetParam());
}

#ifdef SCENARIO_HEADLESS
INSTANTIATE_TEST_SUITE_P(Headless, WholeProgram, testing::ValuesIn(ScenarioFiles(SCENARIO_DIR, ScenarioDriver::Dummy)),
                         ScenarioFileTestName);
#else
INSTANTIATE_TEST_SUITE_P(Run, WholeProgram, testing::ValuesIn(ScenarioFiles(SCENARIO_DIR, ScenarioDriver::X11)),
                         ScenarioFileTestName);
#endif

}  // namespace
