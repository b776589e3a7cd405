#pragma once

#include <string>
#include <vector>

#include "testkit.h"

// Runs a scenario that ends by itself; the folder keeps the run's files (snaps) for the caller.
RunResult RunScenario(const std::string& scenario, const std::string& scratchDir, bool trace = false);

// Reads a snap or fails the current test.
RgbaPicture LoadSnap(const std::string& path);
RgbaPicture ExpectedView(const ViewFlags& flags);
ViewFlags WithButton(int button);
