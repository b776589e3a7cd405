#pragma once

#include <functional>
#include <string>

// Runs `body` with file descriptor 2 sent to a scratch file and returns what
// was written there.
std::string CaptureStderr(const std::function<void()>& body);
