#include "pictures.h"

#include <vector>

namespace {

// Markers are keyed against magenta, so their outer edge is hard: a pixel is either
// inside (a real colour) or pure magenta. Inside, outline and fill are blended from
// SAMPLES x SAMPLES points per pixel, which keeps thin outlines smooth.
constexpr int SAMPLES = 4;
constexpr Colour OUTLINE = {22, 18, 12};

// Cell centre in pixel coordinates: the program puts pixel 12 of a cell on its spot.
constexpr double CELL_CENTRE = MARKER_CELL_HALF + 0.5;

// What a sample point of a marker shows.
struct Sample {
    bool inside = false;
    Colour colour;
};

// Paints one cell of the canvas: a pixel is drawn when most of its samples are
// inside, in the mean colour of those samples.
template <typename Shade> void PaintCell(Canvas& canvas, int left, int top, Shade shade)
{
    for (int y = 0; y < MARKER_CELL; ++y)
        for (int x = 0; x < MARKER_CELL; ++x) {
            int inside = 0;
            Colour sum;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const Sample s = shade(Point{x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES});
                    if (!s.inside)
                        continue;
                    ++inside;
                    sum = {sum.r + s.colour.r, sum.g + s.colour.g, sum.b + s.colour.b};
                }
            if (2 * inside <= SAMPLES * SAMPLES)
                continue;
            canvas.pixels[static_cast<std::size_t>(top + y) * canvas.width + left + x] = Scale(sum, 1.0 / inside);
        }
}

// The up arrow; other directions are drawn by turning the sampling point into this frame.
double UpArrowDistance(Point p)
{
    static const std::vector<Point> outline = {
        {CELL_CENTRE, 1.3},        {CELL_CENTRE + 10.6, 12.0}, {CELL_CENTRE + 4.8, 12.0},  {CELL_CENTRE + 4.8, 22.6},
        {CELL_CENTRE - 4.8, 22.6}, {CELL_CENTRE - 4.8, 12.0},  {CELL_CENTRE - 10.6, 12.0},
    };
    return PolygonDistance(p, outline);
}

constexpr double ARROW_OUTLINE = 1.3;
constexpr double ARROW_BEVEL = 1.2;

// distance: of the sample from the arrow's edge; facing: how much the nearest edge faces the
// top-left light, -1 to 1; along: 0 at the tip to 1 at the tail.
Sample ArrowSample(double distance, double facing, double along)
{
    if (distance >= 0)
        return {};
    if (distance > -ARROW_OUTLINE)
        return {true, OUTLINE};
    Colour fill = Mix(Colour{255, 242, 140}, Colour{255, 150, 16}, along);
    if (distance > -ARROW_OUTLINE - ARROW_BEVEL)
        fill = facing > 0 ? Mix(fill, Colour{255, 255, 235}, 0.6 * facing) : Scale(fill, 1 + 0.25 * facing);
    return {true, fill};
}

void DrawArrow(Canvas& sheet, int cellX, int cellY, Point direction)
{
    const Point across = {-direction.y, direction.x};
    auto toUp = [&](Point p) {
        const Point offset = {p.x - CELL_CENTRE, p.y - CELL_CENTRE};
        const double forward = offset.x * direction.x + offset.y * direction.y;
        const double side = offset.x * across.x + offset.y * across.y;
        return Point{CELL_CENTRE + side, CELL_CENTRE - forward};
    };
    auto distance = [&](Point p) { return UpArrowDistance(toUp(p)); };
    PaintCell(sheet, cellX, cellY, [&](Point p) {
        const double d = distance(p);
        const double dx = distance({p.x + 0.25, p.y}) - distance({p.x - 0.25, p.y});
        const double dy = distance({p.x, p.y + 0.25}) - distance({p.x, p.y - 0.25});
        const double length = std::sqrt(dx * dx + dy * dy);
        const double facing = length > 0 ? -(dx + dy) / (length * std::sqrt(2.0)) : 0;
        return ArrowSample(d, facing, Clamp01((toUp(p).y - 3) / 19));
    });
}

// A ring and a dot with a keyed gap between them, so the button shows through.
Sample BullseyeSample(Point p)
{
    constexpr double ringOuter = 10.9;
    constexpr double ringInner = 6.6;
    constexpr double dotRadius = 4.3;
    constexpr double outline = 1.15;
    constexpr Colour ring = {255, 255, 255};
    constexpr Colour ringShade = {186, 196, 210};
    constexpr Colour dot = {250, 58, 30};

    const double r = CircleDistance(p, {CELL_CENTRE, CELL_CENTRE}, 0);
    // Lit from the top left.
    const double light = Clamp01(0.5 + ((CELL_CENTRE - p.x) + (CELL_CENTRE - p.y)) / 20);
    if (r < ringOuter && r > ringInner) {
        if (r > ringOuter - outline || r < ringInner + 0.9)
            return {true, OUTLINE};
        return {true, Mix(ringShade, ring, light)};
    }
    if (r < dotRadius) {
        if (r > dotRadius - outline)
            return {true, OUTLINE};
        const double shine = 1 - SmoothStep(0, 2.2, CircleDistance(p, {CELL_CENTRE - 1.1, CELL_CENTRE - 1.1}, 0));
        return {true, Mix(Scale(dot, 0.8 + 0.2 * light), Colour{255, 214, 170}, 0.7 * shine)};
    }
    return {};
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
    Canvas marker = MakeCanvas(MARKER_CELL, MARKER_CELL, KEY_MAGENTA);
    PaintCell(marker, 0, 0, BullseyeSample);
    return marker;
}
