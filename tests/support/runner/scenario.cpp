/*
 * Reads a scenario's text line by line into a Scenario for one library and driver. A line's
 * condition is settled first, so a line that doesn't hold is dropped before anything else looks at
 * it; what remains is sorted by its first word until the transcript mark, after which lines are
 * taken as expected standard error word for word. The first malformed line ends the reading with
 * its number and the reason, and by then the Scenario may be half filled. Rules that span several
 * lines are checked once the whole text is read.
 */
#include "scenario.h"

#include "runtime_quirks.h"
#include "vpad_words.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* TRANSCRIPT_MARK = "--- stderr";

const char* const padScriptVerbs[] = {"pad", "profile", "later", "refuse", "at", "loop"};
const char* const stepVerbs[] = {"wait", "send", "keys", "focus-away", "look", "surface", "close", "close-window"};

template <typename Table> bool InTable(const Table& table, const std::string& word)
{
    return std::any_of(std::begin(table), std::end(table), [&](const char* entry) { return word == entry; });
}

// Cuts at the first dot, not the last: "scenarios/two.pads.txt" gives "two". A path without a
// slash works too, because npos + 1 wraps to 0.
std::string BaseName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

// "if <quirk>: <rest>" and "unless <quirk>: <rest>" into <rest>, or nothing where they don't hold.
bool ForRuntime(std::string& line, SdlRuntime runtime, ScenarioDriver driver, bool& counts, std::string& error)
{
    counts = true;
    // At most one condition is taken off a line. "if tidies-pad-names: wait ready" becomes "wait
    // ready", with counts true where the quirk shows; with "unless" the same comparison turns
    // round. A line that starts with "if " but has no ": " passes through unchanged.
    for (const bool wanted : {true, false}) {
        const std::string prefix = wanted ? "if " : "unless ";
        const std::size_t colon = line.find(": ");
        if (line.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos)
            continue;
        Quirk quirk;
        const std::string name = line.substr(prefix.size(), colon - prefix.size());
        if (!FindQuirk(name, quirk)) {
            error = "unknown quirk '" + name + "'";
            return false;
        }
        counts = HasQuirk(quirk, runtime, driver == ScenarioDriver::X11) == wanted;
        line.erase(0, colon + 2);
        break;
    }
    return true;
}

// "at <frame> look <marks>"; false for every other line.
bool ReadTimedLook(const std::string& line, TimedLook& look)
{
    const std::vector<std::string> words = VpadWords(line);
    if (words.size() < 3 || words[0] != "at" || words[2] != "look")
        return false;
    try {
        look.frame = std::stol(words[1]);
    } catch (const std::exception&) {
        return false;
    }
    // "at 30 look up b2" leaves "up b2". With no marks after the word, find_first_not_of gives
    // npos and the erase empties the string, which stands for a view without marks.
    look.marks = line.substr(line.find("look") + 4);
    look.marks.erase(0, look.marks.find_first_not_of(' '));
    return true;
}

}  // namespace

bool ParseScenario(const std::string& text, const std::string& name, SdlRuntime runtime, ScenarioDriver driver,
                   Scenario& scenario, std::string& error)
{
    scenario = Scenario{};
    scenario.name = name;

    bool haveExit = false;
    bool inTranscript = false;
    int number = 0;
    for (std::string line : Lines(text)) {
        // Counted before any line is dropped, so an error names the line as it stands in the text.
        ++number;
        const auto fail = [&](const std::string& why) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        bool counts = true;
        std::string why;
        if (!ForRuntime(line, runtime, driver, counts, why))
            return fail(why);
        if (!counts)
            continue;
        // Tested before blank lines and '#' are skipped, since both are real content once the
        // transcript has begun.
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

        TimedLook look;
        // Must come before the pad verbs, because "at" is one of them: "at 30 look up" is a timed
        // look, while an "at" line with another action goes to the pad script.
        if (ReadTimedLook(line, look)) {
            scenario.timedLooks.push_back(look);
        } else if (InTable(padScriptVerbs, verb)) {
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
            // Blanks between the digits are optional: "closed 0 2" and "closed 02" both give 0 and
            // 2.
            for (const char stream : rest) {
                if (stream == ' ')
                    continue;
                if (stream < '0' || stream > '2')
                    return fail("closed takes descriptors 0, 1 and 2");
                scenario.closedStreams.push_back(stream - '0');
            }
        } else if (verb == "scale") {
            try {
                std::size_t used = 0;
                scenario.windowScale = std::stoi(rest, &used);
                // stoi stops at the first character it can't use, so "2x" would pass as 2; used is
                // then 1 against a length of 2, and the line is refused. Text with no number, or
                // one too large, throws instead.
                if (used != rest.size() || scenario.windowScale < 1)
                    return fail("scale takes one whole factor");
            } catch (const std::exception&) {
                return fail("scale takes one whole factor");
            }
        } else if (verb == "xresource" && !rest.empty()) {
            scenario.xResources += rest + "\n";
        } else if (verb == "exit") {
            try {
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
        error = name + ": needs an exit line and a '" + TRANSCRIPT_MARK + "' section";
        return false;
    }
    // Checked after the loop because the no-preload line may stand before or after the pad lines.
    if (!scenario.preload && !scenario.padScript.empty()) {
        error = name + ": pads need the preload";
        return false;
    }
    return true;
}

bool ReadScenarioFile(const std::string& path, SdlRuntime runtime, ScenarioDriver driver, Scenario& scenario,
                      std::string& error)
{
    std::string text;
    if (!ReadFile(path, text)) {
        error = "can't read " + path;
        return false;
    }
    return ParseScenario(text, BaseName(path), runtime, driver, scenario, error);
}
