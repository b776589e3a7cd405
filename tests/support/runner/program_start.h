#pragma once

// The runner's own layer under RunScenario and StartProgram (scenario_run.h): what one start of the
// program is given, and the working folder it starts in. Only the runner includes it; suites
// describe a run as a Scenario.

#include <string>
#include <utility>
#include <vector>

#include "testkit.h"

struct RunSpec {
    std::string scenario;    // VPAD_SCRIPT text; empty: no script
    std::string workDir;     // empty: a fresh one with the three pictures
    std::string scratchDir;  // where the run keeps its files; empty: a private one, removed after
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    std::vector<std::string> unset;                        // removed from the inherited environment
    bool preload = true;                                   // LD_PRELOAD the virtual-pad library
    bool headless = true;                                  // SDL_VIDEODRIVER=dummy (env wins)
    bool control = true;                                   // a VPAD_CONTROL FIFO
    bool trace = false;                                    // set VPAD_TRACE and return the trace
    std::string executable;                                // empty: the built padwatch
    ErrChannel errChannel = ErrChannel::Pipe;              // what standard error is joined to
};

// Makes `<parent>/<name>` holding copies of the three pictures, but those in `omit`, and for each
// `replace` pair (picture name, file) that file in the picture's place; returns its path (empty on
// failure).
std::string MakeWorkDir(const std::string& parent, const std::vector<std::string>& omit = {},
                        const std::vector<std::pair<std::string, std::string>>& replace = {},
                        const std::string& name = "work");

// Starts the program; false (with running.result.problem) when it can't. It gets /dev/null as
// standard input and never inherits VPAD_*, LD_PRELOAD or the user's own SDL settings (those
// setup.env names); it dies with the test. Of two setup.env pairs of one name the later wins, and a
// name in setup.unset is neither inherited nor set. End every started run with WaitForExit or
// Terminate.
bool StartProgram(const RunSpec& setup, RunningProgram& running);
