/*
 * Copies a window's pixels through Xlib into an RgbaPicture. The window id is parsed before the
 * display is opened; the window's attributes then give the size for XGetImage, and each pixel is
 * split by the image's own colour masks. A failure returns false with a message in error and
 * leaves picture untouched.
 */
#include "x_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace {

// One channel of a TrueColor pixel, scaled to 8 bits.
std::uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // The shifted mask is the channel's largest value: mask 0xF800 gives shift 11 and max 31, so
    // pixel 0x8000 becomes 16 * 255 / 31 = 131.
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Xlib's default handler ends the process; a vanished window must only fail this capture.
int KeepGoing(Display* /*display*/, XErrorEvent* /*event*/)
{
    return 0;
}

}  // namespace

bool CaptureWindow(const std::string& display, const std::string& window, RgbaPicture& picture, std::string& error)
{
    char* end = nullptr;
    const Window id = std::strtoul(window.c_str(), &end, 0);
    // For an empty string end already points at the terminator, so it needs a test of its own.
    if (window.empty() || *end != '\0') {
        error = "bad window id '" + window + "'";
        return false;
    }
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        error = "can't open display " + display;
        return false;
    }
    const auto previousHandler = XSetErrorHandler(KeepGoing);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (XGetWindowAttributes(connection, id, &attributes) != 0)
        image = XGetImage(connection, id, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // The handler is process-wide, so the old one goes back; both requests wait for a reply, so
    // their errors have arrived by now.
    XSetErrorHandler(previousHandler);
    if (image == nullptr) {
        error = "XGetImage of window " + window + " failed";
        XCloseDisplay(connection);
        return false;
    }
    picture = MakePicture(image->width, image->height, 0, 0, 0);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            SetColour(
                picture, x, y,
                {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask), Channel(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    XCloseDisplay(connection);
    return true;
}
