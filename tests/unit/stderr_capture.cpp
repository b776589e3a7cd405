/*
 * Redirects descriptor 2 itself, so text from stdio and from direct writes both land in the file
 * that is read back.
 */
#include "stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "testkit_files.h"

std::string CaptureStderr(const std::function<void()>& body)
{
    ScratchDir scratch;
    const std::string path = scratch.path + "/stderr";
    const int sink = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (scratch.path.empty() || sink < 0)
        return "<can't capture standard error>";
    // Flushing before each switch sends buffered text to the side it was written for.
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(sink, 2);
    close(sink);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadFile(path);
}
