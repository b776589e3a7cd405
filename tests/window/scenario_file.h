#pragma once

#include <string>
#include <vector>

// One whole-program run, read from a small text file (see scenarios/README.md).
struct ScenarioStep {
    std::string verb;  // wait, send, keys, focus-away, look, surface, close
    std::string text;  // the rest of the line
};

struct Scenario {
    std::string name;
    std::vector<std::string> padScript;  // pad / refuse / at / loop lines for the virtual pads
    std::vector<std::string> leftOut;    // pictures missing from the working folder
    std::vector<std::string> setEnv;     // NAME=VALUE
    std::vector<std::string> unsetEnv;   // NAME
    bool launcher = false;
    bool preload = true;                  // false: no virtual pads, nothing of the kit in the process
    std::vector<int> closedStreams;       // descriptors (0, 1, 2) closed when the program starts
    std::vector<ScenarioStep> steps;
    int exitStatus = 0;
    std::vector<std::string> transcript;  // standard error, line for line
};

// Reads a scenario as it stands for one runtime ("compat" or "classic"): lines starting with
// another runtime's name and ": " are left out. On a malformed file returns false with the line
// and reason in `error`.
bool ReadScenario(const std::string& path, const std::string& runtime, Scenario& scenario, std::string& error);
