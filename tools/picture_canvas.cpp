/*
 * Draws with floating-point colours and turns the finished canvas into a byte picture. The
 * distance functions describe shapes as signed distances, which can be joined or cut before being
 * turned into pixel coverage. Keeping fractions until the conversion means that repeated blending
 * does not add up rounding errors of whole bytes.
 */
#include "picture_canvas.h"

Canvas MakeCanvas(int width, int height, Colour fill)
{
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return canvas;
}

namespace {

std::uint8_t ToByte(double v)
{
    // Clamping comes before the cast, which could not hold values outside 0..255: 300 gives 255,
    // -3 gives 0 and 254.6 rounds to 255.
    return static_cast<std::uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
}

double Length(Point p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

}  // namespace

RgbaPicture ToPicture(const Canvas& canvas)
{
    // MakePicture's default alpha of 255 stays, as the loop skips the fourth byte.
    RgbaPicture picture = MakePicture(canvas.width, canvas.height, 0, 0, 0);
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        picture.pixels[i * 4] = ToByte(canvas.pixels[i].r);
        picture.pixels[i * 4 + 1] = ToByte(canvas.pixels[i].g);
        picture.pixels[i * 4 + 2] = ToByte(canvas.pixels[i].b);
    }
    return picture;
}

Colour Mix(Colour from, Colour to, double amount)
{
    return {from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount, from.b + (to.b - from.b) * amount};
}

Colour Scale(Colour colour, double factor)
{
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

double CircleDistance(Point p, Point centre, double radius)
{
    return Length({p.x - centre.x, p.y - centre.y}) - radius;
}

double RoundBoxDistance(Point p, Point centre, Point halfSize, double radius)
{
    // Measures to a box shrunk by radius, then takes radius off again, which rounds the corners.
    // For half size 10 by 6, radius 2 and a point 13 right of the centre, qx is 5 and qy is -4, so
    // the distance is 5 - 2 = 3.
    const double qx = std::fabs(p.x - centre.x) - halfSize.x + radius;
    const double qy = std::fabs(p.y - centre.y) - halfSize.y + radius;
    const double outside = Length({std::max(qx, 0.0), std::max(qy, 0.0)});
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double CapsuleDistance(Point p, Point a, Point b, double radius)
{
    const Point pa = {p.x - a.x, p.y - a.y};
    const Point ba = {b.x - a.x, b.y - a.y};
    // Position of the nearest point on the segment, 0 at a and 1 at b; the clamp gives the round
    // ends. If a equals b, 0/0 is NaN, which Clamp01 turns into 0, leaving a circle around a.
    const double h = Clamp01((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y));
    return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - radius;
}

double PolygonDistance(Point p, const std::vector<Point>& corners)
{
    const std::size_t n = corners.size();
    double nearest = 1e30;
    bool inside = false;
    // j trails i by one corner and starts at the last, so the closing edge is included. Without
    // corners the loop is skipped and 1e30 is returned.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point e = {corners[j].x - corners[i].x, corners[j].y - corners[i].y};
        const Point w = {p.x - corners[i].x, p.y - corners[i].y};
        const double h = Clamp01((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y));
        nearest = std::min(nearest, Length({w.x - e.x * h, w.y - e.y * h}));
        const bool upI = p.y >= corners[i].y;
        const bool upJ = p.y < corners[j].y;
        const bool leftOf = e.x * w.y > e.y * w.x;
        // Each edge that crosses the point's height on one side flips inside. Pairing >= with <
        // keeps a corner shared by two edges from counting twice.
        if ((upI && upJ && leftOf) || (!upI && !upJ && !leftOf))
            inside = !inside;
    }
    return inside ? -nearest : nearest;
}

double SmoothUnion(double a, double b, double k)
{
    // k must not be 0. Once the distances differ by k or more, h is 0 or 1 and the smaller one is
    // returned. For a = b = 0 and k = 2, h is 0.5 and the result -0.5, so the joint bulges
    // outwards.
    const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}

double SmoothSubtract(double from, double cut, double k)
{
    // Negating a distance swaps inside and outside, so this joins the cut to the outside of the
    // shape and swaps back.
    return -SmoothUnion(-from, cut, k);
}
