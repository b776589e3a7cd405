#pragma once

// A pad profile run through SDL's own Linux driver on the SDL 1.2 this process runs on: every
// key pressed, every axis pushed to its ends, and what the report and the window showed. The
// PadShows and PadPicture tests hold docs/pads.md to it, and pad_docs writes the page from it.

#include <map>
#include <string>
#include <vector>

#include "pad_gallery.h"
#include "vpad_profile.h"

// A row of docs/pads.md's pad table, from the name line on.
struct ShownRow {
    std::string name;
    std::string counts;
    std::string bullseyes;
    std::string arrows;
    std::string dpad;
    std::string rest;
};

// The cells as docs/pads.md writes them: the name quoted in a code span, '|' written "\|".
std::string Describe(const ShownRow& row);

// The library's column: "sdl12-compat" or "classic SDL 1.2".
std::string RuntimeColumn();
// The columns whose row holds for this run, the first that the page has winning: a row for the
// SDL2 under sdl12-compat ("sdl12-compat, SDL2 2.32") before the plain one.
std::vector<std::string> RuntimeColumns();

// The stems of the pads in the folder: those whose key file has a title (or doesn't parse, so
// that its test fails); devices that come beside a pad have none. Sorted.
std::vector<std::string> ProfileStems(const std::string& padsDir);

struct Observation {
    ShownRow row;
    std::map<int, int> buttonOfKey;          // key code -> SDL button number, as the report says
    std::map<int, std::string> arrowsAtMax;  // axis code -> arrows at its maximum
    std::map<int, std::string> arrowsAtMin;
    std::string problem;
};

// A profile with a title, its labels and one run of it that went through.
struct ObservedProfile {
    PadProfile profile;
    PadLabels labels;
    Observation seen;
};

// Loads the profile and runs it once; false with why when it can't be read or the run failed.
bool ObserveProfile(const std::string& padsDir, const std::string& stem, ObservedProfile& pad, std::string& error);

// What lit each marker in the run: a bullseye's button and an arrow's axis, by their labels.
MarkerLabels LitBy(const Observation& seen, const PadLabels& labels);
