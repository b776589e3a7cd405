#pragma once

#include <SDL.h>

// Every marker is a MARKER_SIZE square whose corner lies MARKER_HALF left of
// and above its spot.
constexpr int MARKER_SIZE = 24;
constexpr int MARKER_HALF = 12;

// Number of boxes pushed per frame: the four directions, then the six buttons.
constexpr int PAD_VIEW_BOXES = 10;

// Restores the ten marker boxes from the pad picture, draws an arrow for each
// active direction and a bullseye for each held button, and pushes just those
// boxes to the display.
void RefreshPadView(SDL_Surface* screen);
