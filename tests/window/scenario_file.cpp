/*
 * Reads a scenario file into a Scenario for one runtime. ReadScenario goes through the lines once:
 * ForRuntime drops those meant for the other runtime, the verb decides which part of the Scenario
 * a line fills, and what follows the transcript mark is kept as the transcript. On failure it
 * returns false with the reason in error, and the scenario may be partly filled by then.
 */
#include "scenario_file.h"

#include "testkit.h"

namespace {

constexpr const char* TRANSCRIPT_MARK = "--- stderr";

const char* const padScriptVerbs[] = {"pad", "profile", "later", "refuse", "at", "loop"};
const char* const stepVerbs[] = {"wait", "send", "keys", "focus-away", "look", "surface", "close"};
const char* const runtimeNames[] = {"compat", "classic"};

template <typename Table>
bool InTable(const Table& table, const std::string& word)
{
    for (const char* entry : table) {
        if (word == entry)
            return true;
    }
    return false;
}

// Cuts at the first dot, so "dir/two.pads.txt" gives "two". Without a slash find_last_of gives
// npos, and adding 1 wraps it to 0, which keeps the whole path.
std::string BaseName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

// A line "<runtime>: <rest>" counts as <rest> on that runtime only; false when it is for another.
bool ForRuntime(std::string& line, const std::string& runtime)
{
    // On classic, "classic: exit 1" becomes "exit 1"; on compat the line is dropped. A line
    // without a prefix holds for both.
    for (const char* name : runtimeNames) {
        const std::string prefix = std::string(name) + ": ";
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (runtime != name)
            return false;
        line.erase(0, prefix.size());
        break;
    }
    return true;
}

}  // namespace

bool ReadScenario(const std::string& path, const std::string& runtime, Scenario& scenario, std::string& error)
{
    // A misspelt runtime would match no prefix and quietly lose each prefixed line, so it is
    // refused first.
    if (!InTable(runtimeNames, runtime)) {
        error = "unknown runtime '" + runtime + "'";
        return false;
    }
    std::string text;
    if (!ReadFile(path, text)) {
        error = "can't read " + path;
        return false;
    }
    scenario = Scenario{};
    scenario.name = BaseName(path);

    bool haveExit = false;
    bool inTranscript = false;
    int number = 0;
    for (std::string line : Lines(text)) {
        // Counted before any line is skipped, so the number in an error matches the file.
        ++number;
        if (!ForRuntime(line, runtime))
            continue;
        // Comes before the test for blank and "#" lines because those are real content in a
        // transcript. Runtime prefixes still apply there.
        if (inTranscript) {
            scenario.transcript.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (line == TRANSCRIPT_MARK) {
            inTranscript = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        const auto fail = [&](const std::string& why) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };

        // Pad lines are stored whole, verb included, while steps are split into verb and rest.
        if (InTable(padScriptVerbs, verb)) {
            scenario.padScript.push_back(line);
        } else if (InTable(stepVerbs, verb)) {
            scenario.steps.push_back({verb, rest});
        } else if (verb == "without" && !rest.empty()) {
            scenario.leftOut.push_back(rest);
        } else if (verb == "env" && rest.find('=') != std::string::npos) {
            scenario.setEnv.push_back(rest);
        } else if (verb == "unset" && !rest.empty()) {
            scenario.unsetEnv.push_back(rest);
        } else if (verb == "launcher" && rest.empty()) {
            scenario.launcher = true;
        } else if (verb == "no-preload" && rest.empty()) {
            scenario.preload = false;
        } else if (verb == "closed" && !rest.empty()) {
            // Spaces are optional: "closed 0 2" and "closed 02" both give descriptors 0 and 2.
            for (const char stream : rest) {
                if (stream == ' ')
                    continue;
                if (stream < '0' || stream > '2')
                    return fail("closed takes descriptors 0, 1 and 2");
                scenario.closedStreams.push_back(stream - '0');
            }
        } else if (verb == "exit") {
            try {
                // stoi stops at the first character that is no digit, so "3x" gives 3 with used at
                // 1 of 2 and is refused. Text without a number, or one too large for an int,
                // throws and ends in the same message.
                std::size_t used = 0;
                scenario.exitStatus = std::stoi(rest, &used);
                if (used != rest.size())
                    return fail("exit takes one number");
            } catch (const std::exception&) {
                return fail("exit takes one number");
            }
            haveExit = true;
        } else {
            return fail("unknown line '" + line + "'");
        }
    }
    if (!haveExit || !inTranscript) {
        error = path + ": needs an exit line and a '" + TRANSCRIPT_MARK + "' section";
        return false;
    }
    // Checked after the loop because "no-preload" and the pad lines may come in either order.
    if (!scenario.preload && !scenario.padScript.empty()) {
        error = path + ": pads need the preload";
        return false;
    }
    return true;
}
