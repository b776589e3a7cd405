#pragma once

#include "picture_canvas.h"

constexpr int DIGIT_WIDTH = 5;
constexpr int DIGIT_HEIGHT = 7;

// Draws digit 0..9 with its top-left pixel at (left, top); pixels are hard, not blended.
void DrawDigit(Canvas& canvas, int digit, int left, int top, const Colour& colour);
