#pragma once

// The window and where the program centres its markers: arrows up, right, down, left, then
// buttons 0..5. Each marker is a MARKER_CELL square centred MARKER_CELL_HALF from its corner.
constexpr int PAD_WIDTH = 293;
constexpr int PAD_HEIGHT = 196;
constexpr int MARKER_CELL = 24;
constexpr int MARKER_CELL_HALF = 12;

constexpr int ARROW_SPOT_X[4] = {70, 89, 69, 49};
constexpr int ARROW_SPOT_Y[4] = {23, 40, 57, 41};
constexpr int BUTTON_SPOT_X[6] = {223, 242, 203, 222, 86, 208};
constexpr int BUTTON_SPOT_Y[6] = {63, 47, 47, 30, 7, 7};

// The arrow sheet's cell corners, in the arrows' order.
constexpr int ARROW_CELL_X[4] = {0, MARKER_CELL, MARKER_CELL, 0};
constexpr int ARROW_CELL_Y[4] = {0, 0, MARKER_CELL, MARKER_CELL};

// Marker boxes in the order the program pushes them: the four arrows, then the six buttons.
constexpr int MARKER_BOXES = 10;

struct MarkerCorner {
    int x, y;
};

// The top-left corner of box `box`; boxes near the edge reach out of the window.
constexpr MarkerCorner MarkerBoxCorner(int box)
{
    return box < 4 ? MarkerCorner{ARROW_SPOT_X[box] - MARKER_CELL_HALF, ARROW_SPOT_Y[box] - MARKER_CELL_HALF}
                   : MarkerCorner{BUTTON_SPOT_X[box - 4] - MARKER_CELL_HALF, BUTTON_SPOT_Y[box - 4] - MARKER_CELL_HALF};
}
