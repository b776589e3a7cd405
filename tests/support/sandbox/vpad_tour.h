#pragma once

#include <string>
#include <vector>

#include "vpad_profile.h"

// A tour of a pad for the demo: each control pressed or pushed in turn, with what the monitor
// shows for it, derived as the drivers number the controls (vpad_profile.h) and the window draws
// them: buttons 0 to 5 light bullseyes (0 bottom, 1 right, 2 left, 3 top, 4 and 5 the left and
// right shoulders), axis 0 the left and right arrows, axis 1 the up and down ones.

// "bullseye 2, left", "button 11, lights nothing", ... for a key; for an axis at one end of its
// range ("left arrow", "lights nothing (a hat)").
std::string KeyShows(const PadProfile& profile, int code);
std::string AxisShows(const PadProfile& profile, int code, bool atMaximum);

struct TourStep {
    std::string said;                   // "Triangle: bullseye 2, left"
    std::vector<std::string> commands;  // scenario commands for the step's first frame
    std::vector<std::string> after;     // and for its last one (a key let go, an axis back at rest)
};

// Every labelled control (all of them when `everyControl`, named by their codes where unlabelled):
// keys in the drivers' order, then axes, each axis to its minimum and its maximum.
std::vector<TourStep> PadTour(const PadProfile& profile, const PadLabels& labels, bool everyControl);

// The scenario that plugs `profile <stem>` and plays the steps, each named in VPAD_STATUS (a sync
// token) as it begins: over and over with `loop`, else once and then a quit.
std::string TourScenario(const std::string& stem, const std::vector<TourStep>& steps, bool loop);
