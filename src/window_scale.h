#pragma once

// The window at the desktop's scale: sdl12-compat can show the 293 x 196 surface
// in a window k times its size (SDL12COMPAT_WINDOW_SCALING), each pixel a k x k
// block with SDL12COMPAT_SCALE_METHOD=nearest. Classic SDL 1.2 can't scale.

// Beyond this a desktop's scale is taken for a mistake: 8 x 293 already fills a 4K screen's width.
constexpr int WINDOW_SCALE_MAX = 8;
// The X resource's dots per inch at scale 1.
constexpr int X_DPI_AT_SCALE_1 = 96;

// What the decision rests on; each string is the variable's value, null when unset.
struct ScaleSignals {
    bool compat = false;                   // SDL 1.2 is sdl12-compat
    const char* userScaling = nullptr;     // SDL12COMPAT_WINDOW_SCALING
    const char* userMethod = nullptr;      // SDL12COMPAT_SCALE_METHOD
    const char* videoDriver = nullptr;     // SDL_VIDEODRIVER
    const char* display = nullptr;         // DISPLAY
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* gdkScale = nullptr;        // GDK_SCALE
    const char* qtScaleFactor = nullptr;   // QT_SCALE_FACTOR
};

// Returned by ScaleFromEnvironment when only the X resources can tell.
constexpr int SCALE_FROM_X_RESOURCES = -1;

// 0 to leave scaling alone (the user set either variable, classic SDL 1.2, a
// Wayland compositor that scales X clients itself, no X11 session); else the
// whole factor GDK_SCALE or QT_SCALE_FACTOR asks for (the first that is a
// number from 1 to WINDOW_SCALE_MAX once rounded), or SCALE_FROM_X_RESOURCES.
int ScaleFromEnvironment(const ScaleSignals& signals);

// The whole factor Xft.dpi in an X resource string (RESOURCE_MANAGER) asks for:
// dpi / 96, rounded; 1 without a usable value.
int ScaleFromXResources(const char* resources);

// Reads the signals, and the X resources where needed, and sets both variables
// when the desktop asks for a scale above 1. The connection the resources were read
// on stays open until CloseDesktopConnection. Call before SDL_Init.
void SetDesktopWindowScale();

// Closes the connection SetDesktopWindowScale kept, if any. Call once SDL_Init has returned.
void CloseDesktopConnection();
