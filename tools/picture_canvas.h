#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "png_writer.h"

// Colours are kept in 0..255 doubles while drawing and rounded once at the end.
struct Colour {
    double r = 0;
    double g = 0;
    double b = 0;
};

struct Point {
    double x = 0;
    double y = 0;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
};

constexpr Colour KEY_MAGENTA = {255, 0, 255};

Canvas MakeCanvas(int width, int height, Colour fill);
RgbaPicture ToPicture(const Canvas& canvas);

Colour Mix(Colour from, Colour to, double amount);
Colour Scale(Colour colour, double factor);

inline double Clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}
inline double SmoothStep(double edge0, double edge1, double v)
{
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}
// Antialiased coverage of a shape from its signed distance at a pixel centre.
inline double Coverage(double distance)
{
    return Clamp01(0.5 - distance);
}

// Signed distances in pixels: negative inside.
double CircleDistance(Point p, Point centre, double radius);
double RoundBoxDistance(Point p, Point centre, Point halfSize, double radius);
double CapsuleDistance(Point p, Point a, Point b, double radius);
double PolygonDistance(Point p, const std::vector<Point>& corners);
double SmoothUnion(double a, double b, double k);
double SmoothSubtract(double from, double cut, double k);

// Calls paint(pixelCentre) for every pixel and blends the colour it returns by its alpha.
template <typename Paint> void Blend(Canvas& canvas, Paint paint)
{
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            Colour& dst = canvas.pixels[static_cast<std::size_t>(y) * canvas.width + x];
            double alpha = 0;
            const Colour src = paint(Point{x + 0.5, y + 0.5}, dst, alpha);
            if (alpha > 0)
                dst = Mix(dst, src, Clamp01(alpha));
        }
}
