#pragma once

#include "picture_canvas.h"

constexpr int PAD_WIDTH = 293;
constexpr int PAD_HEIGHT = 196;
constexpr int MARKER_CELL = 24;
constexpr int MARKER_CELL_HALF = 12;

// Where the program centres its markers: arrows up, right, down, left, then buttons 0..5.
constexpr int ARROW_SPOT_X[4] = {70, 89, 69, 49};
constexpr int ARROW_SPOT_Y[4] = {23, 40, 57, 41};
constexpr int BUTTON_SPOT_X[6] = {223, 242, 203, 222, 86, 208};
constexpr int BUTTON_SPOT_Y[6] = {63, 47, 47, 30, 7, 7};

Canvas DrawPadPicture();
// Four cells: up top left, right top right, down bottom right, left bottom left.
Canvas DrawArrowSheet();
Canvas DrawBullseye();
