#pragma once

#include <string>

#include "marker_spots.h"
#include "picture.h"

// What the program's window should show, drawn from its three pictures.

struct ViewFlags {
    bool direction[4] = {false, false, false, false};  // up, right, down, left
    bool button[6] = {false, false, false, false, false, false};
};

// Every arrow and every bullseye shown: the pads' gallery pictures.
ViewFlags EveryMarkOn();

struct ViewPictures {
    RgbaPicture pad;
    RgbaPicture arrows;
    RgbaPicture bullseye;
};

// The program's three pictures (imageFiles) from `dir`; false when one can't be read.
bool ReadViewPictures(const std::string& dir, ViewPictures& pictures);

// One frame over what `window` held: the ten boxes restored from the pad picture, then the
// arrows in direction order and the bullseyes in button order; magenta is skipped everywhere and
// everything is clipped to the window. Keyed-out pad pixels keep what was there.
void DrawFrame(RgbaPicture& window, const ViewPictures& pictures, const ViewFlags& flags);

// The window from its start: black 293 x 196, the pad picture keyed, then one frame.
RgbaPicture ComposeView(const ViewPictures& pictures, const ViewFlags& flags);
// The view in a window `scale` times its size: each of its pixels a scale x scale block.
RgbaPicture ScaleView(const RgbaPicture& view, int scale);
bool ComposeExpectedView(const ViewFlags& flags, RgbaPicture& view, const std::string& pictureDir);
