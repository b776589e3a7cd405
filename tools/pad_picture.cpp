/*
 * Draws the picture of the game pad from signed distance functions, which are negative inside a
 * shape and positive outside. DrawPadPicture fills one canvas with a backdrop and paints the parts
 * over it from back to front, so the order of its calls matters. Shared helpers for raised, sunken
 * and domed surfaces turn distance and edge slope into colour. The arrows on the d-pad, the
 * buttons and the digits take their places from the marker spot tables, which keeps the picture in
 * line with the markers laid over it.
 */
#include "pictures.h"

#include "digit_font.h"

namespace {

// Continuous centres of the controls; a spot at pixel (x, y) has its centre at (x + 0.5, y + 0.5).
constexpr Point DPAD_CENTRE = {69.5, 40.5};
constexpr double DPAD_ARM_HALF_WIDTH = 9.5;
constexpr double DPAD_ARM_HALF_LENGTH_X = 25;
constexpr double DPAD_ARM_HALF_LENGTH_Y = 24;
constexpr double FACE_RADIUS = 10;
constexpr Point LEFT_STICK = {110, 93};
// The left stick mirrored: 293 - 110 = 183.
constexpr Point RIGHT_STICK = {183, 93};

// Points from the pad towards the light, up and to the left since y grows downwards. Its length is
// close to 1, which keeps EdgeLight within about -1 to 1.
constexpr Point LIGHT_DIRECTION = {-0.45, -0.89};

Point SpotCentre(int x, int y)
{
    return {x + 0.5, y + 0.5};
}
double Mirror(double x)
{
    return PAD_WIDTH - x;
}

// Joins a rounded box with a slanted capsule for each grip. The circle that cuts the dip reaches
// down to -150 + 166 = 16 on the middle line, 5 below the box's top at 64 - 53 = 11.
double BodyDistance(Point p)
{
    const double main = RoundBoxDistance(p, {PAD_WIDTH / 2.0, 64}, {132, 53}, 44);
    // A shallow dip in the top edge between the shoulder buttons.
    const double top = SmoothSubtract(main, CircleDistance(p, {PAD_WIDTH / 2.0, -150}, 166), 8);
    const double leftGrip = CapsuleDistance(p, {62, 100}, {44, 152}, 36);
    const double rightGrip = CapsuleDistance(p, {Mirror(62), 100}, {Mirror(44), 152}, 36);
    return SmoothUnion(SmoothUnion(top, leftGrip, 24), rightGrip, 24);
}

double ShoulderDistance(Point p, double centreX)
{
    return RoundBoxDistance(p, {centreX, 11}, {24, 10}, 6);
}

// `grow` widens the cross by that much on every side, corner radius included, so DrawDpad gets
// both the socket (2.5) and the part itself (0) from one shape.
double DpadDistance(Point p, double grow)
{
    const double vertical = RoundBoxDistance(p, DPAD_CENTRE,
                                             {DPAD_ARM_HALF_WIDTH + grow, DPAD_ARM_HALF_LENGTH_Y + grow}, 3 + grow);
    const double horizontal = RoundBoxDistance(p, DPAD_CENTRE,
                                               {DPAD_ARM_HALF_LENGTH_X + grow, DPAD_ARM_HALF_WIDTH + grow}, 3 + grow);
    return SmoothUnion(vertical, horizontal, 2);
}

// How much an edge of a shape faces the light, from the slope of its distance field.
template <typename Distance> double EdgeLight(Distance distance, Point p)
{
    // Central differences give the outward direction of the edge. Smooth unions don't keep the
    // slope at 1, hence the division by its length; where the field is flat there is no direction,
    // and 0 means no shading.
    const double dx = distance({p.x + 0.5, p.y}) - distance({p.x - 0.5, p.y});
    const double dy = distance({p.x, p.y + 0.5}) - distance({p.x, p.y - 0.5});
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-9)
        return 0;
    return (dx * LIGHT_DIRECTION.x + dy * LIGHT_DIRECTION.y) / length;
}

// A raised plastic part: dark rim, lit bevel, flat face with a gentle top-to-bottom gradient.
template <typename Distance>
void DrawRaised(Canvas& canvas, Distance distance, const Colour& top, const Colour& bottom, double topY, double bottomY,
                double bevel)
{
    Blend(canvas, [&](Point p, Colour, double& alpha) {
        const double d = distance(p);
        alpha = Coverage(d);
        if (alpha <= 0)
            return Colour{};
        Colour face = Mix(top, bottom, Clamp01((p.y - topY) / (bottomY - topY)));
        const double nearEdge = SmoothStep(-bevel, 0, d);
        const double lit = EdgeLight(distance, p);
        // An edge that faces the light gets up to 1.45 times the face colour, one turned away down
        // to 0.55. Further in than `bevel`, nearEdge is 0 and the face keeps its plain gradient.
        face = Scale(face, 1 + 0.45 * nearEdge * lit);
        return Mix(face, Scale(bottom, 0.45), SmoothStep(-1.6, -0.4, d));
    });
}

void DrawSoftShadow(Canvas& canvas, double (*distance)(Point), Point offset, double blur, double strength)
{
    Blend(canvas, [&](Point p, Colour, double& alpha) {
        // Looking up p - offset moves the shape by +offset, so {0, 5} drops the shadow 5 pixels.
        // Half of `strength` is left at the shape's edge and nothing `blur` pixels outside it.
        const double d = distance({p.x - offset.x, p.y - offset.y});
        alpha = strength * (1 - SmoothStep(-blur, blur, d));
        return Colour{6, 7, 10};
    });
}

void DrawBackground(Canvas& canvas)
{
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const double dx = (x + 0.5 - PAD_WIDTH / 2.0) / PAD_WIDTH;
            const double dy = (y + 0.5 - PAD_HEIGHT * 0.45) / PAD_HEIGHT;
            // Falls from 1 at the centre to 0 at 1 / 2.2, about 0.45 of the picture's width or
            // height, so the corners keep the plain dark colour. make_icon.cpp takes the top-left
            // pixel as the backdrop to clear.
            const double glow = Clamp01(1 - 2.2 * std::sqrt(dx * dx + dy * dy));
            canvas.pixels[static_cast<std::size_t>(y) * canvas.width + x] = Mix(Colour{24, 28, 36}, Colour{58, 66, 82},
                                                                                glow);
        }
}

void DrawShoulders(Canvas& canvas)
{
    for (int button = 4; button <= 5; ++button) {
        const double centreX = BUTTON_SPOT_X[button] + 0.5;
        auto shoulder = [centreX](Point p) { return ShoulderDistance(p, centreX); };
        DrawRaised(canvas, shoulder, Colour{100, 106, 120}, Colour{52, 56, 64}, 1, 14, 3);
        // The top face catches the light; the body darkens the part that goes in under it.
        Blend(canvas, [&](Point p, Colour, double& alpha) {
            alpha = Coverage(shoulder(p) + 2.2) * (1 - SmoothStep(3.2, 4.4, p.y)) * 0.35;
            return Colour{190, 198, 214};
        });
        Blend(canvas, [&](Point p, Colour, double& alpha) {
            alpha = Coverage(shoulder(p)) * 0.6 * (1 - SmoothStep(0, 4, BodyDistance(p)));
            return Colour{14, 15, 18};
        });
    }
}

void DrawBody(Canvas& canvas)
{
    // Comes before the body, or it would darken the body itself. It also falls on the shoulders
    // drawn earlier.
    DrawSoftShadow(canvas, BodyDistance, {0, 5}, 7, 0.55);
    DrawRaised(canvas, BodyDistance, Colour{74, 79, 90}, Colour{40, 43, 50}, 10, 190, 7);
}

// A recess the part sits in: darker than the body, shaded on the side away from the light.
template <typename Distance> void DrawSocket(Canvas& canvas, Distance distance)
{
    Blend(canvas, [&](Point p, Colour, double& alpha) {
        const double d = distance(p);
        alpha = Coverage(d);
        // Edges turned away from the light darken by up to 35 percent over the last 3 pixels; max
        // keeps the lit side from brightening.
        const double shade = 1 - 0.35 * SmoothStep(-3, 0, d) * std::max(0.0, -EdgeLight(distance, p));
        return Scale(Colour{30, 32, 37}, shade);
    });
}

void DrawDpad(Canvas& canvas)
{
    DrawSocket(canvas, [](Point p) { return DpadDistance(p, 2.5); });
    DrawRaised(
        canvas, [](Point p) { return DpadDistance(p, 0); }, Colour{86, 91, 102}, Colour{40, 43, 49},
        DPAD_CENTRE.y - DPAD_ARM_HALF_LENGTH_Y, DPAD_CENTRE.y + DPAD_ARM_HALF_LENGTH_Y, 3);

    // A shallow dimple in the middle and a small engraved triangle on each arm.
    Blend(canvas, [](Point p, Colour, double& alpha) {
        const double d = CircleDistance(p, DPAD_CENTRE, 4.5);
        alpha = 0.55 * Coverage(d);
        return Colour{24, 25, 29};
    });
    for (int dir = 0; dir < 4; ++dir) {
        const Point spot = SpotCentre(ARROW_SPOT_X[dir], ARROW_SPOT_Y[dir]);
        const double ax = (dir == 1) - (dir == 3);
        const double ay = (dir == 2) - (dir == 0);
        // Vertical arms sit on the d-pad's axis, horizontal ones on its middle row.
        const Point tip = {ax != 0 ? spot.x + 3.5 * ax : DPAD_CENTRE.x, ay != 0 ? spot.y + 3.5 * ay : DPAD_CENTRE.y};
        // The tip and two base corners, 6 back and 4 to either side. For the right arm the spot
        // centre (89.5, 40.5) gives the tip (93, 40.5) and the corners (87, 44.5) and (87, 36.5).
        const std::vector<Point> triangle = {
            tip,
            {tip.x - 6 * ax - 4 * ay, tip.y - 6 * ay + 4 * ax},
            {tip.x - 6 * ax + 4 * ay, tip.y - 6 * ay - 4 * ax},
        };
        Blend(canvas, [&](Point p, Colour, double& alpha) {
            const double d = PolygonDistance(p, triangle);
            alpha = 0.8 * Coverage(d);
            return Colour{104, 110, 122};
        });
    }
}

Colour ButtonColour(int button)
{
    switch (button) {
    case 0:
        return {58, 168, 92};
    case 1:
        return {214, 62, 56};
    case 2:
        return {52, 118, 214};
    default:
        return {232, 188, 44};
    }
}

// A domed round button lit from the top left.
void DrawDome(Canvas& canvas, Point centre, double radius, const Colour& base)
{
    Blend(canvas, [&](Point p, Colour, double& alpha) {
        const double d = CircleDistance(p, centre, radius);
        alpha = Coverage(d);
        if (alpha <= 0)
            return Colour{};
        const double nx = (p.x - centre.x) / radius;
        const double ny = (p.y - centre.y) / radius;
        // The height of a unit hemisphere over this point. Blended edge pixels can lie just
        // outside the radius, where max keeps the root from a negative number.
        const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
        const double diffuse = std::max(0.0, -0.40 * nx - 0.55 * ny + 0.73 * nz);
        Colour face = Scale(base, 0.55 + 0.5 * diffuse);
        const double spot = 1 - SmoothStep(0, radius * 0.45,
                                           CircleDistance(p, {centre.x - radius * 0.35, centre.y - radius * 0.4}, 0));
        face = Mix(face, Colour{255, 255, 255}, 0.45 * spot);
        return Mix(face, Scale(base, 0.3), SmoothStep(-1.6, -0.3, d));
    });
}

void DrawFaceButtons(Canvas& canvas)
{
    // All sockets come before any dome, so none can cover a neighbour's button. Buttons 0 and 1
    // are about 24.8 apart, so their sockets of radius 12.5 already meet.
    for (int button = 0; button < 4; ++button) {
        const Point centre = SpotCentre(BUTTON_SPOT_X[button], BUTTON_SPOT_Y[button]);
        DrawSocket(canvas, [&](Point p) { return CircleDistance(p, centre, FACE_RADIUS + 2.5); });
    }
    for (int button = 0; button < 4; ++button)
        DrawDome(canvas, SpotCentre(BUTTON_SPOT_X[button], BUTTON_SPOT_Y[button]), FACE_RADIUS, ButtonColour(button));
}

void DrawStick(Canvas& canvas, Point centre)
{
    DrawSocket(canvas, [&](Point p) { return CircleDistance(p, centre, 19); });
    DrawRaised(
        canvas, [&](Point p) { return CircleDistance(p, centre, 15); }, Colour{78, 83, 93}, Colour{36, 38, 43},
        centre.y - 15, centre.y + 15, 4);
    // The dished top: shaded the other way round from the rim, with a lit lower lip.
    Blend(canvas, [&](Point p, Colour, double& alpha) {
        const double d = CircleDistance(p, centre, 10.5);
        alpha = Coverage(d);
        const double down = Clamp01((p.y - centre.y + 10.5) / 21);
        Colour dish = Mix(Colour{30, 32, 37}, Colour{60, 64, 72}, down);
        const double lip = SmoothStep(-2, -0.5, d) * Clamp01((p.y - centre.y) / 8);
        return Mix(dish, Colour{104, 110, 122}, 0.6 * lip);
    });
    // Grip ridges around the dish, one every 22.5 degrees; turned step by step with plain
    // arithmetic so the picture doesn't depend on how the library computes sines.
    constexpr double turnCos = 0.92387953251128674;
    constexpr double turnSin = 0.38268343236508978;
    // A radius of 12.8 puts the ridges between the dish (10.5) and the cap's edge (15).
    Point offset = {12.8, 0};
    for (int ridge = 0; ridge < 16; ++ridge) {
        const Point at = {centre.x + offset.x, centre.y + offset.y};
        // Both new values are worked out from the old offset before it is replaced. `at` is taken
        // first, so ridge 0 sits at (12.8, 0) from the centre and ridge 1 near (11.8, 4.9).
        offset = {offset.x * turnCos - offset.y * turnSin, offset.x * turnSin + offset.y * turnCos};
        Blend(canvas, [&](Point p, Colour, double& alpha) {
            alpha = 0.45 * Coverage(CircleDistance(p, at, 0.8));
            return Colour{24, 26, 30};
        });
    }
}

void DrawMiddleButtons(Canvas& canvas)
{
    for (double x : {128.0, Mirror(128)})
        DrawRaised(
            canvas,
            [&](Point p) {
                return RoundBoxDistance(p, {x, 46}, {7, 3}, 3);
            },
            Colour{120, 126, 138}, Colour{70, 74, 84}, 43, 49, 1.5);
    DrawSocket(canvas, [](Point p) { return CircleDistance(p, {PAD_WIDTH / 2.0, 72}, 9.5); });
    DrawDome(canvas, {PAD_WIDTH / 2.0, 72}, 7, Colour{86, 92, 104});
    // A thin light bar along the top, the way modern pads show their player slot.
    DrawRaised(
        canvas,
        [](Point p) {
            return RoundBoxDistance(p, {PAD_WIDTH / 2.0, 24}, {18, 1.5}, 1.5);
        },
        Colour{150, 220, 255}, Colour{90, 170, 230}, 22, 26, 0.5);
}

void DrawLabels(Canvas& canvas)
{
    for (int button = 0; button < 6; ++button) {
        // The integer halves, 2 and 3, put the digit's middle pixel on the spot: button 0 at (223,
        // 63) starts at (221, 60).
        const int left = BUTTON_SPOT_X[button] - DIGIT_WIDTH / 2;
        const int top = BUTTON_SPOT_Y[button] - DIGIT_HEIGHT / 2;
        // Button 3 is the yellow one, so its digit is dark. The copy one pixel down and right is
        // drawn first, so the digit itself covers it.
        const bool darkText = button == 3;
        DrawDigit(canvas, button, left + 1, top + 1, darkText ? Colour{250, 226, 120} : Colour{20, 22, 26});
        DrawDigit(canvas, button, left, top, darkText ? Colour{40, 32, 10} : Colour{246, 246, 240});
    }
}

}  // namespace

Canvas DrawPadPicture()
{
    Canvas canvas = MakeCanvas(PAD_WIDTH, PAD_HEIGHT, Colour{});
    // Sets every pixel without blending, so it has to come first.
    DrawBackground(canvas);
    DrawShoulders(canvas);
    DrawBody(canvas);
    DrawDpad(canvas);
    DrawFaceButtons(canvas);
    DrawStick(canvas, LEFT_STICK);
    DrawStick(canvas, RIGHT_STICK);
    DrawMiddleButtons(canvas);
    // Last, so that the digits lie on top of the finished buttons.
    DrawLabels(canvas);
    return canvas;
}
