#pragma once

#include <map>
#include <string>

#include "marker_spots.h"
#include "picture.h"

// A pad's picture for docs/pads.md: the monitor's window with every marker lit, each labelled by
// the control that lights it. The labels go into the PNG itself as a text note, which is what
// the tests compare: the pixels of the text depend on the installed fonts, the note does not.

// Marker names in the window model's box order: the four arrows, then bullseyes 0 to 5.
std::string MarkerName(int box);

// What lights each box on one SDL 1.2 library ("" where nothing does).
// clang-tidy 14 flags the loop variable of the implicit copy of the array (__i0).
struct MarkerLabels {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    std::string box[MARKER_BOXES];
};

bool operator==(const MarkerLabels& a, const MarkerLabels& b);

// The note: the pad's stem, its title and, per library ("sdl12-compat", "classic SDL 1.2"), its
// labels.
struct GalleryNote {
    std::string stem;
    std::string title;
    std::map<std::string, MarkerLabels> runtimes;
};

// The note as the PNG holds it: "pad <stem>", "title <title>", then "<library>: <marker>:
// <label>" lines, "-" standing for nothing.
std::string GalleryNoteText(const GalleryNote& note);
bool ParseGalleryNote(const std::string& text, GalleryNote& note, std::string& error);

// The picture's fixed size, whatever its labels say.
constexpr int GALLERY_SCALE = 2;
constexpr int GALLERY_LEFT = 200;
constexpr int GALLERY_RIGHT = 200;
constexpr int GALLERY_TOP = 56;
constexpr int GALLERY_BOTTOM = 64;
constexpr int GALLERY_WIDTH = GALLERY_LEFT + PAD_WIDTH * GALLERY_SCALE + GALLERY_RIGHT;
constexpr int GALLERY_HEIGHT = GALLERY_TOP + PAD_HEIGHT * GALLERY_SCALE + GALLERY_BOTTOM;

// Draws `window` (the model's view, every marker lit) with the note's title and labels (a label
// the libraries disagree on is shown for each, named) with cairo, and writes it as an RGB PNG
// carrying the note, through a temporary file renamed into place.
bool WriteGalleryPicture(const std::string& path, const RgbaPicture& window, const GalleryNote& note,
                         std::string& error);

// A PNG's size and its note ("" when it has none).
struct GalleryFile {
    int width = 0;
    int height = 0;
    std::string note;
};
bool ReadGalleryFile(const std::string& path, GalleryFile& file, std::string& error);
