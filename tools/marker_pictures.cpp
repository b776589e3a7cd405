#include "pictures.h"

#include <vector>

namespace {

// Markers are keyed against magenta, so their edge is hard: a pixel is either
// fully inside (a real colour) or pure magenta.
constexpr Colour OUTLINE = {22, 18, 12};

// Cell centre in pixel coordinates: the program puts pixel 12 of a cell on its spot.
constexpr double CELL_CENTRE = MARKER_CELL_HALF + 0.5;

// The up arrow; other directions are drawn by turning the sampling point into this frame.
double UpArrowDistance(Point p)
{
    static const std::vector<Point> outline = {
        {CELL_CENTRE, 1.6},
        {CELL_CENTRE + 10.4, 12.2},
        {CELL_CENTRE + 4.6, 12.2},
        {CELL_CENTRE + 4.6, 22.4},
        {CELL_CENTRE - 4.6, 22.4},
        {CELL_CENTRE - 4.6, 12.2},
        {CELL_CENTRE - 10.4, 12.2},
    };
    return PolygonDistance(p, outline);
}

Colour ArrowColour(Point up, double distance)
{
    // Brighter towards the tip, a lighter core line down the middle.
    const double along = Clamp01((up.y - 2) / 20);
    Colour fill = Mix(Colour{255, 240, 130}, Colour{255, 160, 20}, along);
    const double core = 1 - SmoothStep(0.5, 3.0, std::fabs(up.x - CELL_CENTRE));
    fill = Mix(fill, Colour{255, 250, 210}, 0.35 * core * (1 - along));
    return Mix(OUTLINE, fill, SmoothStep(1.3, 2.3, -distance));
}

void DrawArrow(Canvas& sheet, int cellX, int cellY, Point direction)
{
    const Point across = {-direction.y, direction.x};
    for (int y = 0; y < MARKER_CELL; ++y)
        for (int x = 0; x < MARKER_CELL; ++x) {
            const Point offset = {x + 0.5 - CELL_CENTRE, y + 0.5 - CELL_CENTRE};
            const double forward = offset.x * direction.x + offset.y * direction.y;
            const double side = offset.x * across.x + offset.y * across.y;
            const Point up = {CELL_CENTRE + side, CELL_CENTRE - forward};
            const double distance = UpArrowDistance(up);
            if (distance >= 0)
                continue;
            sheet.pixels[static_cast<std::size_t>(cellY + y) * sheet.width + cellX + x] =
                ArrowColour(up, distance);
        }
}

}  // namespace

Canvas DrawArrowSheet()
{
    Canvas sheet = MakeCanvas(2 * MARKER_CELL, 2 * MARKER_CELL, KEY_MAGENTA);
    DrawArrow(sheet, 0, 0, {0, -1});
    DrawArrow(sheet, MARKER_CELL, 0, {1, 0});
    DrawArrow(sheet, MARKER_CELL, MARKER_CELL, {0, 1});
    DrawArrow(sheet, 0, MARKER_CELL, {-1, 0});
    return sheet;
}

Canvas DrawBullseye()
{
    constexpr double ringOuter = 10.4;
    constexpr double ringInner = 6.6;
    constexpr double dotRadius = 3.9;
    constexpr Colour ring = {255, 255, 255};
    constexpr Colour dot = {255, 64, 32};

    Canvas marker = MakeCanvas(MARKER_CELL, MARKER_CELL, KEY_MAGENTA);
    for (int y = 0; y < MARKER_CELL; ++y)
        for (int x = 0; x < MARKER_CELL; ++x) {
            const Point p = {x + 0.5, y + 0.5};
            const double r = CircleDistance(p, {CELL_CENTRE, CELL_CENTRE}, 0);
            Colour& out = marker.pixels[static_cast<std::size_t>(y) * MARKER_CELL + x];
            if (r < ringOuter && r > ringInner) {
                const double edge = std::min(ringOuter - r, r - ringInner);
                // Lit from the top left.
                const double light = 0.88 + 0.12 * Clamp01(0.5 - (p.x + p.y - 2 * CELL_CENTRE) / 30);
                out = Mix(OUTLINE, Scale(ring, light), SmoothStep(0.7, 1.6, edge));
            } else if (r < dotRadius) {
                const double highlight = 1 - SmoothStep(0, 2.4, CircleDistance(p, {CELL_CENTRE - 1.2, CELL_CENTRE - 1.2}, 0));
                const Colour lit = Mix(dot, Colour{255, 200, 150}, 0.6 * highlight);
                out = Mix(OUTLINE, lit, SmoothStep(0.6, 1.5, dotRadius - r));
            }
        }
    return marker;
}
