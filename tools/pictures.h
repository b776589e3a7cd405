#pragma once

#include "marker_spots.h"
#include "picture_canvas.h"

Canvas DrawPadPicture();
// Four cells: up top left, right top right, down bottom right, left bottom left.
Canvas DrawArrowSheet();
Canvas DrawBullseye();
