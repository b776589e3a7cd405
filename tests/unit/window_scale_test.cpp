// The window's scale from the desktop's signals: which session gets which factor, and which
// the program leaves alone.
#include <gtest/gtest.h>

#include "window_scale.h"

namespace {

// An X11 session on sdl12-compat with no scale asked for; each case changes what it names.
ScaleSignals X11Session()
{
    ScaleSignals signals;
    // Both are set because a session without sdl12-compat or without a display is expected to give
    // 0, which would hide the signal a case is about.
    signals.compat = true;
    signals.display = ":0";
    return signals;
}

// The expected scale is a factor, 0 where the window is to be left alone, or
// SCALE_FROM_X_RESOURCES where the environment gives no answer. The name is printed when the case
// fails.
struct EnvironmentCase {
    const char* name;
    ScaleSignals signals;
    int scale;
};

// Works on its own copy, so the base session stays as it was and calls can be nested to set two
// signals. It reaches only the text fields; compat is a flag and has to be set by hand.
ScaleSignals With(ScaleSignals signals, const char* ScaleSignals::*field, const char* value)
{
    signals.*field = value;
    return signals;
}

// The cases fix an order of precedence. The user's own SDL12COMPAT settings, a Wayland session, a
// missing display, a video driver other than x11 or classic SDL give 0 even with GDK_SCALE=2.
// Otherwise GDK_SCALE is asked first, then QT_SCALE_FACTOR, and the X resources are left for last.
TEST(WindowScale, EnvironmentDecidesOrDefersToTheXResources)
{
    const ScaleSignals x11 = X11Session();
    ScaleSignals classic = With(x11, &ScaleSignals::gdkScale, "2");
    classic.compat = false;
    // Cases that expect 0 start from this usable factor of 2, so they show that it is overruled
    // and not merely absent.
    const ScaleSignals gdk2 = With(x11, &ScaleSignals::gdkScale, "2");
    // Fractions round to the nearest whole factor, 1.5 to 2 and 1.25 to 1. A GDK_SCALE of 0, -2,
    // 9, "2x" or "nan" counts as unset and the next signal is asked, while 8 is still accepted.
    const EnvironmentCase cases[] = {
        {"X11, nothing asked: the X resources tell", x11, SCALE_FROM_X_RESOURCES},
        {"GDK_SCALE=2", gdk2, 2},
        {"GDK_SCALE=3", With(x11, &ScaleSignals::gdkScale, "3"), 3},
        {"GDK_SCALE=1 is an answer, not a gap", With(x11, &ScaleSignals::gdkScale, "1"), 1},
        {"QT_SCALE_FACTOR=1.5 rounds to 2", With(x11, &ScaleSignals::qtScaleFactor, "1.5"), 2},
        {"QT_SCALE_FACTOR=1.25 rounds to 1", With(x11, &ScaleSignals::qtScaleFactor, "1.25"), 1},
        {"GDK_SCALE before QT_SCALE_FACTOR", With(gdk2, &ScaleSignals::qtScaleFactor, "3"), 2},
        {"unusable GDK_SCALE: QT_SCALE_FACTOR next",
         With(With(x11, &ScaleSignals::gdkScale, "two"), &ScaleSignals::qtScaleFactor, "3"), 3},
        {"GDK_SCALE=0 is no signal", With(x11, &ScaleSignals::gdkScale, "0"), SCALE_FROM_X_RESOURCES},
        {"GDK_SCALE=-2 is no signal", With(x11, &ScaleSignals::gdkScale, "-2"), SCALE_FROM_X_RESOURCES},
        {"GDK_SCALE=2x is no signal", With(x11, &ScaleSignals::gdkScale, "2x"), SCALE_FROM_X_RESOURCES},
        {"GDK_SCALE=nan is no signal", With(x11, &ScaleSignals::gdkScale, "nan"), SCALE_FROM_X_RESOURCES},
        {"empty GDK_SCALE is no signal", With(x11, &ScaleSignals::gdkScale, ""), SCALE_FROM_X_RESOURCES},
        {"GDK_SCALE=8, the largest", With(x11, &ScaleSignals::gdkScale, "8"), 8},
        {"GDK_SCALE=9 is taken for a mistake", With(x11, &ScaleSignals::gdkScale, "9"), SCALE_FROM_X_RESOURCES},
        {"the user's SDL12COMPAT_WINDOW_SCALING", With(gdk2, &ScaleSignals::userScaling, "1"), 0},
        {"the user's empty SDL12COMPAT_WINDOW_SCALING", With(gdk2, &ScaleSignals::userScaling, ""), 0},
        {"the user's SDL12COMPAT_SCALE_METHOD alone", With(gdk2, &ScaleSignals::userMethod, "linear"), 0},
        {"Xwayland: the compositor scales", With(gdk2, &ScaleSignals::waylandDisplay, "wayland-0"), 0},
        {"empty WAYLAND_DISPLAY is no Wayland", With(gdk2, &ScaleSignals::waylandDisplay, ""), 2},
        {"no DISPLAY", With(gdk2, &ScaleSignals::display, nullptr), 0},
        {"empty DISPLAY", With(gdk2, &ScaleSignals::display, ""), 0},
        {"SDL_VIDEODRIVER=x11", With(gdk2, &ScaleSignals::videoDriver, "x11"), 2},
        {"SDL_VIDEODRIVER=X11", With(gdk2, &ScaleSignals::videoDriver, "X11"), 2},
        {"empty SDL_VIDEODRIVER", With(gdk2, &ScaleSignals::videoDriver, ""), 2},
        {"SDL_VIDEODRIVER=dummy", With(gdk2, &ScaleSignals::videoDriver, "dummy"), 0},
        {"SDL_VIDEODRIVER=wayland", With(gdk2, &ScaleSignals::videoDriver, "wayland"), 0},
        {"classic SDL 1.2 can't scale", classic, 0},
    };
    for (const EnvironmentCase& c : cases)
        EXPECT_EQ(ScaleFromEnvironment(c.signals), c.scale) << c.name;
}

TEST(WindowScale, XftDpiOver96RoundedToAWholeFactor)
{
    // The loose forms "*dpi" and "Xft*dpi" count, but "Xterm*dpi" belongs to another program and a
    // line starting with "!" is a comment. When the entry is there twice the later one wins, so
    // 192 then 288 gives 3. Missing or unusable resources give 1.
    const struct {
        const char* resources;
        int scale;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"Xft.antialias:\t1\nXft.hinting:\t1\n", 1},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.dpi:\t120\n", 1},
        {"Xft.dpi:\t144\n", 2},
        {"Xft.dpi:\t192\n", 2},
        {"Xft.dpi:\t240\n", 3},
        {"Xft.dpi:\t288\n", 3},
        {"Xft.dpi: 384", 4},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.rgba:\trgb\n", 2},
        {"*dpi:\t192\n", 2},
        {"Xft*dpi:\t288\n", 3},
        {"Xcursor.size:\t48\nXterm*dpi:\t192\n", 1},
        {"! Xft.dpi: 192\n", 1},
        {"Xft.dpi:\t0\n", 1},
        {"Xft.dpi:\t-192\n", 1},
        {"Xft.dpi:\thigh\n", 1},
        {"Xft.dpi:\t\n", 1},
        {"Xft.dpi:\t768\n", 8},
        {"Xft.dpi:\t9600\n", 1},
        {"Xft.dpi:\t192\nXft.dpi:\t288\n", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleFromXResources(c.resources), c.scale) << (c.resources ? c.resources : "(none)");
}

}  // namespace
