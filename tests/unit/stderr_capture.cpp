#include "stderr_capture.h"

#include <unistd.h>

#include <cstdio>

std::string CaptureStderr(const std::function<void()>& body)
{
    std::FILE* sink = std::tmpfile();
    if (sink == nullptr)
        return "<no temporary file>";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(sink), 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);

    std::string text;
    std::rewind(sink);
    char chunk[512];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, sink)) > 0)
        text.append(chunk, got);
    std::fclose(sink);
    return text;
}
