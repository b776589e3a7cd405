#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Plays a scenario against the unchanged program, on the SDL 1.2 this process runs on, and checks
// it against the one picture model (ComposeExpectedView) and the scenario's transcript.
//
// Dummy: SDL's dummy video driver; a look compares the display surface, as the preload snapshots
// it, and keys are queued in the program as SDL key events.
// X11: a private Xvfb and SDL's x11 driver; a look compares the window read with XGetImage and then
// the display surface, and keys are typed with xdotool into the focused window.

const char* ScenarioDriverName(ScenarioDriver driver);  // "dummy", "x11"

// Whether the scenario can be played under that driver; `why` says what it needs when not.
bool ScenarioRunsUnder(const Scenario& scenario, ScenarioDriver driver, std::string& why);

struct ScenarioOutcome {
    RunResult result;                     // its trace included
    std::vector<RgbaPicture> timedLooks;  // the display surface of each timed look, in order
    std::vector<std::string> failures;    // empty when the run went as the scenario says
};

ScenarioOutcome RunScenario(const Scenario& scenario, ScenarioDriver driver);

// A live run under the dummy driver, for a test that drives the program itself (SendCommand, Sync,
// WaitForLine, ...): the scenario's pads, pictures and surroundings as RunScenario gives them, its
// trace on; its steps, looks and transcript are neither played nor checked. False (with
// running.result.problem) when it can't start; end it with WaitForExit or Terminate.
bool StartProgram(const Scenario& scenario, RunningProgram& running);

// The failures one to a line; "" when there are none.
std::string FailureText(const ScenarioOutcome& outcome);

// "up b2 b4" or "bare" into the flags the expected picture is composed from.
bool ParseMarks(const std::string& text, ViewFlags& flags, std::string& error);
