#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testkit_process.h"

// Runs an X client (xdotool, ...) on the display and waits for it.
ToolResult RunXTool(const std::string& display, const std::vector<std::string>& argv, int timeoutMs = 10000);

// A client left running (a window to take the focus away); stopped by StopXClient.
pid_t StartXClient(const std::string& display, const std::vector<std::string>& argv);
void StopXClient(pid_t pid);

// The id of the first mapped window of that WM_CLASS, waiting up to timeoutMs; "" if none.
std::string FindWindowByClass(const std::string& display, const std::string& wmClass, int timeoutMs);

// Sends the window WM_DELETE_WINDOW, as a window manager does when the user closes it.
bool AskWindowToClose(const std::string& display, const std::string& window);
