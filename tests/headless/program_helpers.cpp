/*
 * Turns raw evidence about a run into short values that tests can compare or print. Trace text is
 * parsed into records and rewritten as calls that name pictures and joysticks by number, since
 * handles differ between runs. The process readings come from /proc on Linux, so they need a pid
 * that is still running.
 */
#include "program_helpers.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "sanitized_build.h"

std::vector<std::string> ResourceCalls(const std::string& trace)
{
    std::map<std::string, int> pictures;
    std::map<std::string, int> joysticks;
    std::vector<std::string> calls;
    std::vector<int> frees;  // the current run of frees
    int converted = 0;
    // Sorting makes the order within one run of frees irrelevant: frees of pictures 2, 0, 1 before
    // a quit give "free 0", "free 1", "free 2", "quit".
    auto endFrees = [&] {
        std::sort(frees.begin(), frees.end());
        for (int picture : frees)
            calls.push_back("free " + std::to_string(picture));
        frees.clear();
    };
    for (const TraceRecord& record : ParseTrace(trace)) {
        if (record.kind == TraceKind::Free) {
            const auto picture = pictures.find(record.handle);
            // A handle never converted is some other surface and is dropped.
            if (picture != pictures.end())
                frees.push_back(picture->second);
            continue;
        }
        if (record.kind == TraceKind::Convert) {
            // A reused handle takes the newest number, so later frees count for the latest
            // picture.
            pictures[record.handle] = converted++;
            continue;
        }
        if (record.kind != TraceKind::Open && record.kind != TraceKind::Close && record.kind != TraceKind::EventState &&
            record.kind != TraceKind::Quit)
            continue;
        // Must come before the new call is added, or the held-back frees would be listed after it.
        endFrees();
        if (record.kind == TraceKind::Open) {
            const bool failed = record.handle == "(nil)";
            if (!failed)
                joysticks[record.handle] = record.value;
            calls.push_back("open " + std::to_string(record.value) + (failed ? " failed" : ""));
        } else if (record.kind == TraceKind::Close) {
            const auto joystick = joysticks.find(record.handle);
            calls.push_back("close " + (joystick != joysticks.end() ? std::to_string(joystick->second) : "?"));
        } else if (record.kind == TraceKind::EventState) {
            calls.push_back("eventstate " + std::to_string(record.value));
        } else {
            calls.emplace_back("quit");
        }
    }
    endFrees();
    return calls;
}

std::string Summary(const RunResult& result)
{
    // The timeout is tested before the signal, so a run with both reads "timed out".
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
        // For "VmRSS:    5120 kB", stol skips the blanks and stops at the unit, giving 5120.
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
        // Skips "." and ".."; the other entries are one per descriptor.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    return count;
}

bool SanitizerBuild()
{
    return SANITIZED_BUILD;
}
