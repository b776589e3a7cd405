#pragma once

#include <string>
#include <vector>

#include "testkit.h"

// The five lines the program writes when it opens a joystick.
std::vector<std::string> OpenedLines(int index, const std::string& name, int axes, int buttons, int balls);

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts);

// Runs a scenario that ends by itself; the folder keeps the run's files (snaps) for the caller.
RunResult RunScenario(const std::string& scenario, const std::string& scratchDir, bool trace = false);

// Reads a snap or fails the current test.
RgbaPicture LoadSnap(const std::string& path);
RgbaPicture ExpectedView(const ViewFlags& flags);
ViewFlags WithButton(int button);
