#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// libevemu writes its complaints to standard error itself ("FATAL: ..."). A call made through
// this gives them back instead, the last line in `said` without its level, so that a fault is
// reported once, in the caller's one line. Not for use while another thread writes to stderr.
template <typename Call> auto EvemuHushed(Call call, std::string& said)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* caught = open_memstream(&buffer, &size);
    FILE* saved = stderr;
    if (caught != nullptr)
        stderr = caught;
    const auto result = call();
    said.clear();
    if (caught != nullptr) {
        stderr = saved;
        std::fclose(caught);
        std::string text(buffer, size);
        std::free(buffer);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        said = text.substr(text.rfind('\n') + 1);
        for (const char* level : {"FATAL: ", "WARNING: ", "INFO: "})
            if (said.rfind(level, 0) == 0)
                said.erase(0, std::string(level).size());
    }
    return result;
}
