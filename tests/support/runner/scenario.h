#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testkit.h"

// One whole-program run: the pads, the program's surroundings, the steps played against it and
// everything it must write. Written as a small text (tests/window/scenarios/README.md) or filled
// in by a C++ case table; RunScenario (scenario_run.h) plays it.

// The video driver a scenario is played under (scenario_run.h).
enum class ScenarioDriver { Dummy, X11 };

struct ScenarioStep {
    std::string verb;  // wait, send, keys, focus-away, look, surface, close, close-window; "call" for `action`
    std::string text;  // the rest of the line
    // A C++ case table's own step against the running program (hold the report, read its
    // memory, ...): false with a reason in `why` ends the run as a failed step.
    std::function<bool(RunningProgram& running, std::string& why)> action = {};
};

// "at <frame> look <marks>": the display surface as it stands at the end of that frame.
struct TimedLook {
    long frame = 0;
    std::string marks;
    bool compared = true;  // false: only taken, for the caller to judge (ScenarioOutcome::timedLooks)
};

struct Scenario {
    std::string name;
    std::vector<std::string> padScript;  // pad / profile / later / refuse / at / loop lines
    std::vector<TimedLook> timedLooks;
    std::vector<std::string> leftOut;                           // pictures missing from the working folder
    std::vector<std::pair<std::string, std::string>> replaced;  // picture, file copied in its place
    std::vector<std::string> setEnv;                            // NAME=VALUE
    std::vector<std::string> unsetEnv;                          // NAME
    bool launcher = false;
    bool preload = true;             // false: no virtual pads, nothing of the kit in the process
    std::vector<int> closedStreams;  // descriptors (0, 1, 2) closed when the program starts
    int windowScale = 1;             // x11: the window shows each surface pixel as a k x k block
    std::string xResources;          // x11: the X server's RESOURCE_MANAGER, as xrdb would load it
    std::vector<ScenarioStep> steps;
    int exitStatus = 0;
    std::vector<std::string> transcript;  // standard error, line for line
    std::string output;                   // standard output, whole

    // Only C++ case tables set these.
    std::string executable;  // what is started instead of the program (a probe, a wrapper)
    ErrChannel errChannel = ErrChannel::Pipe;
    double timeoutSeconds = 0;                // the wait for a run that ends by itself; 0: the runner's own
    bool checkEnd = true;                     // false: the caller checks the outcome's result itself
    std::vector<std::string> xServerOptions;  // Xvfb's own options under the x11 driver (-auth FILE)
};

// Reads a scenario as it stands on one library and driver: "if <quirk>: <line>" counts where the
// library shows that quirk (runtime_quirks.h), "unless <quirk>: <line>" where it doesn't. On a
// malformed text returns false with the line and reason in `error`.
bool ParseScenario(const std::string& text, const std::string& name, SdlRuntime runtime, ScenarioDriver driver,
                   Scenario& scenario, std::string& error);
// The same from a file; the scenario is named after the file.
bool ReadScenarioFile(const std::string& path, SdlRuntime runtime, ScenarioDriver driver, Scenario& scenario,
                      std::string& error);
