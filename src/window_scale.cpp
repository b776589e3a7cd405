#include "window_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

namespace {

// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr Uint8 SDL12_COMPAT_FIRST_PATCH = 50;
constexpr int SCALE_TEXT_MAX = 12;

bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

// The whole factor a number asks for, or 0 when the text is not one from 1 to WINDOW_SCALE_MAX once rounded.
int WholeFactor(const char* text, double unit)
{
    if (!IsSet(text))
        return 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    while (*end == ' ' || *end == '\t' || *end == '\n')
        ++end;
    if (*end != '\0' || !std::isfinite(value) || value <= 0)
        return 0;
    const double factor = std::round(value / unit);
    return factor >= 1 && factor <= WINDOW_SCALE_MAX ? static_cast<int>(factor) : 0;
}

// The connection the resources were read on, open until SDL has its own: an X server whose only
// client it was resets as it closes, and drops a connection SDL makes meanwhile.
Display* heldConnection = nullptr;

// The X server's resource string (what xrdb loaded), "" without one.
std::string ReadXResources(const char* display)
{
    Display* connection = XOpenDisplay(display);
    if (connection == nullptr)
        return "";
    const char* resources = XResourceManagerString(connection);
    std::string text = resources != nullptr ? resources : "";
    heldConnection = connection;
    return text;
}

}  // namespace

int ScaleFromEnvironment(const ScaleSignals& signals)
{
    // A value the user set, even an empty one, wins; and either variable means the user chose.
    if (signals.userScaling != nullptr || signals.userMethod != nullptr || !signals.compat)
        return 0;
    // Xwayland clients are scaled by the compositor already.
    if (IsSet(signals.waylandDisplay) || !IsSet(signals.display))
        return 0;
    if (IsSet(signals.videoDriver) && strcasecmp(signals.videoDriver, "x11") != 0)
        return 0;
    if (const int gdk = WholeFactor(signals.gdkScale, 1))
        return gdk;
    if (const int qt = WholeFactor(signals.qtScaleFactor, 1))
        return qt;
    return SCALE_FROM_X_RESOURCES;
}

int ScaleFromXResources(const char* resources)
{
    if (!IsSet(resources))
        return 1;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr)
        return 1;
    char* type = nullptr;
    XrmValue value{};
    int scale = 1;
    // A string database's values end in a NUL.
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        if (const int factor = WholeFactor(value.addr, X_DPI_AT_SCALE_1))
            scale = factor;
    }
    XrmDestroyDatabase(database);
    return scale;
}

void SetDesktopWindowScale()
{
    ScaleSignals signals;
    signals.compat = SDL_Linked_Version()->patch >= SDL12_COMPAT_FIRST_PATCH;
    signals.userScaling = std::getenv("SDL12COMPAT_WINDOW_SCALING");
    signals.userMethod = std::getenv("SDL12COMPAT_SCALE_METHOD");
    signals.videoDriver = std::getenv("SDL_VIDEODRIVER");
    signals.display = std::getenv("DISPLAY");
    signals.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    signals.gdkScale = std::getenv("GDK_SCALE");
    signals.qtScaleFactor = std::getenv("QT_SCALE_FACTOR");
    int scale = ScaleFromEnvironment(signals);
    if (scale == SCALE_FROM_X_RESOURCES)
        scale = ScaleFromXResources(ReadXResources(signals.display).c_str());
    if (scale <= 1)
        return;
    char text[SCALE_TEXT_MAX];
    std::snprintf(text, sizeof text, "%d", scale);
    setenv("SDL12COMPAT_WINDOW_SCALING", text, 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}

void CloseDesktopConnection()
{
    if (heldConnection == nullptr)
        return;
    XCloseDisplay(heldConnection);
    heldConnection = nullptr;
}
