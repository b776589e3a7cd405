/*
 * Runs and steers X clients on a given display. Tools and lasting clients are child processes with
 * DISPLAY set in their environment, while a close request goes out over an Xlib connection opened
 * for that one call. The id FindWindowByClass takes from xdotool's output is the decimal text
 * AskWindowToClose parses.
 */
#include "x_session.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "testkit_process.h"

namespace {

constexpr double STOP_GRACE_SECONDS = 3;
constexpr int WINDOW_POLL_MS = 50;

using Clock = std::chrono::steady_clock;

}  // namespace

ToolResult RunXTool(const std::string& display, const std::vector<std::string>& argv, int timeoutMs)
{
    return RunTool(argv, EnvironmentWith({{"DISPLAY", display}}), timeoutMs / 1000.0);
}

pid_t StartXClient(const std::string& display, const std::vector<std::string>& argv)
{
    ChildSpec child;
    child.argv = argv;
    child.env = EnvironmentWith({{"DISPLAY", display}});
    return StartChild(child);
}

void StopXClient(pid_t pid)
{
    StopChild(pid, STOP_GRACE_SECONDS);
}

std::string FindWindowByClass(const std::string& display, const std::string& wmClass, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The anchors make the pattern match the whole class, so "Pad" does not find "Padlock".
        const ToolResult found = RunXTool(display,
                                          {"xdotool", "search", "--onlyvisible", "--class", "^" + wmClass + "$"});
        if (found.status == 0 && !found.out.empty())
            return found.out.substr(0, found.out.find('\n'));
        // Tested after the search, so a timeoutMs of 0 still looks once.
        if (Clock::now() >= deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(WINDOW_POLL_MS));
    }
}

bool AskWindowToClose(const std::string& display, const std::string& window)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
    // Waits until the server has processed the event, before the connection goes away.
    XSync(connection, False);
    XCloseDisplay(connection);
    // True means the event was sent, not that the window has closed.
    return sent != 0;
}
