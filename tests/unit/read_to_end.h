#pragma once

#include <string>

#include <unistd.h>

// Everything `fd` gives until its end (or a failed read).
inline std::string ReadToEnd(int fd)
{
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    return got;
}
