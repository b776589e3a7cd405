#include "program_helpers.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

std::vector<std::string> ResourceCalls(const std::string& trace)
{
    std::map<std::string, int> pictures;
    std::map<std::string, int> joysticks;
    std::vector<std::string> calls;
    std::vector<int> frees;   // the current run of frees
    int converted = 0;
    auto endFrees = [&] {
        std::sort(frees.begin(), frees.end());
        for (int picture : frees)
            calls.push_back("free " + std::to_string(picture));
        frees.clear();
    };
    for (const std::string& line : Lines(trace)) {
        std::istringstream words(line);
        std::string kind, ns, first, second;
        words >> kind >> ns >> first >> second;
        if (kind == "free") {
            const auto picture = pictures.find(first);
            if (picture != pictures.end())
                frees.push_back(picture->second);
            continue;
        }
        if (kind == "convert") {
            pictures[first] = converted++;
            continue;
        }
        if (kind != "open" && kind != "close" && kind != "eventstate" && kind != "quit")
            continue;
        endFrees();
        if (kind == "open") {
            const bool failed = second == "(nil)";
            if (!failed)
                joysticks[second] = std::stoi(first);
            calls.push_back("open " + first + (failed ? " failed" : ""));
        } else if (kind == "close") {
            const auto joystick = joysticks.find(first);
            calls.push_back("close " + (joystick != joysticks.end() ? std::to_string(joystick->second) : "?"));
        } else if (kind == "eventstate") {
            calls.push_back("eventstate " + first);
        } else {
            calls.push_back("quit");
        }
    }
    endFrees();
    return calls;
}

std::string Summary(const RunResult& result)
{
    std::ostringstream out;
    if (!result.started)
        out << "did not start: " << result.problem;
    else if (result.timedOut)
        out << "timed out";
    else if (result.signal != 0)
        out << "killed by signal " << result.signal;
    else
        out << "exit " << result.exitStatus;
    return out.str();
}

long ResidentKb(pid_t pid)
{
    for (const std::string& line : Lines(ReadFile("/proc/" + std::to_string(pid) + "/status"))) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

long OpenDescriptors(pid_t pid)
{
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (dir == nullptr)
        return -1;
    long count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    return count;
}

bool SanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
