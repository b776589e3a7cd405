#pragma once

#include <string>
#include <vector>

#include "testkit.h"

// Runs a scenario that ends by itself; the folder keeps the run's files (snaps) for the caller.
RunResult RunScenario(const std::string& scenario, const std::string& scratchDir, bool trace = false);

// Reads a snap or fails the current test.
RgbImage LoadSnap(const std::string& path);
RgbImage ExpectedView(const ViewFlags& flags);
ViewFlags WithButton(int button);

// Pixels where the two pictures differ, as a bounding box; empty (w 0) when none.
struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
Box DifferenceBox(const RgbImage& a, const RgbImage& b);
