/*
 * Turns a pad profile into one scripted run, then works out from the run's report and window looks
 * which button or arrow each control produced. Scripting and reading share one plan: the key list,
 * look names and frame numbers laid down for the script are used again to find each result, so
 * both halves must change together. Button numbers come from the report's text, arrows from
 * comparing looks with composed pictures. A failed run or an unreadable report travels as text in
 * the observation's problem, which becomes the caller's error. A good observation is then rendered
 * as table cells or as marker labels.
 */
#include "pad_observe.h"

#include <dirent.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <sstream>

#include "evdev_codes.h"
#include "expected_view.h"
#include "runtime_quirks.h"
#include "scenario_run.h"
#include "testkit_files.h"

namespace {

constexpr int FIRST_FRAME = 4;  // the window is up and the pad open by then
constexpr int BULLSEYES = 6;

// A control without a label falls back to its evdev name, so it still appears in the row and on
// the markers.
std::string LabelOf(const std::map<int, std::string>& labels, int type, int code)
{
    const auto label = labels.find(code);
    return label != labels.end() ? label->second : EvdevCodeName(type, code);
}

// A prefix test: "d-pad up" counts, a label with "d-pad" further on does not.
bool IsDpad(const std::string& label)
{
    return label.rfind("d-pad", 0) == 0;
}

bool IsHatCode(int code)
{
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

// The arrows a snap shows (no button held), from the nine ways two axes can point.
std::string ArrowsShown(const RgbaPicture& snap)
{
    // The order must match the indices of ViewFlags::direction: 0 up, 1 right, 2 down, 3 left.
    // LitBy numbers its marker boxes the same way.
    static const char* const NAMES[4] = {"up", "right", "down", "left"};
    // Opposite arrows are never combined, so a look with both left and right lit matches none of
    // the nine and ends as "an unexpected picture".
    for (int horizontal = -1; horizontal <= 1; ++horizontal) {
        for (int vertical = -1; vertical <= 1; ++vertical) {
            ViewFlags flags;
            flags.direction[0] = vertical < 0;
            flags.direction[2] = vertical > 0;
            flags.direction[1] = horizontal > 0;
            flags.direction[3] = horizontal < 0;
            RgbaPicture view;
            if (!ComposeExpectedView(flags, view))
                return "no expected picture from " + PictureDataDir();
            if (ComparePictures(view, snap).count != 0)
                continue;
            // For example, horizontal 1 and vertical -1 set directions 0 and 1 and give "up and
            // right arrow". LitBy splits this text into words again, so the direction names must
            // stay separate words.
            std::string shown;
            for (int d = 0; d < 4; ++d)
                if (flags.direction[d])
                    shown += std::string(shown.empty() ? "" : " and ") + NAMES[d];
            return shown.empty() ? "no arrow" : shown + " arrow";
        }
    }
    return "an unexpected picture";
}

// One run: every key pressed and released in turn, every axis pushed to its minimum and maximum
// and back to rest (axes 0 and 1 last), the d-pad's four ways before those two; a shot of each,
// judged here, and one at the end.
Observation Observe(const std::string& stem, const PadProfile& profile, const PadLabels& labels)
{
    Observation seen;
    Scenario scenario;
    scenario.name = "pad-shows-" + stem;
    scenario.timeoutSeconds = 20;
    // The report is read line by line below.
    scenario.checkEnd = false;
    std::map<std::string, std::size_t> shots;  // what a shot is of -> its timed look
    // The index is taken before the push, so it is the position of the new look. Names must be
    // unique, as a repeated one would replace the earlier index: the axis looks carry the axis
    // code, the d-pad looks their frame.
    auto shot = [&](int f, const std::string& what) {
        shots[what] = scenario.timedLooks.size();
        scenario.timedLooks.push_back({f, "", false});
    };
    auto at = [&](int f, const std::string& command) {
        scenario.padScript.push_back("at " + std::to_string(f) + " " + command);
    };
    scenario.padScript.push_back("profile " + stem);
    shot(FIRST_FRAME, "rest");
    // Input starts one frame after the "rest" look, which therefore shows the pad before anything
    // has moved.
    int frame = FIRST_FRAME + 1;
    // Keys below BTN_MISC are no buttons on classic SDL 1.2: pressing them writes nothing there.
    std::vector<int> buttons;
    for (int code : profile.keys)
        if (code >= BTN_MISC || HasQuirk(Quirk::CountsLowKeysAsButtons))
            buttons.push_back(code);
    // Each key takes two frames, down then up, so no two are held together: the first at 5 and 6,
    // the second at 7 and 8. The report is later matched to this same list in this same order.
    for (int code : buttons) {
        at(frame, "evkey 0 " + std::to_string(code) + " 1");
        at(frame + 1, "evkey 0 " + std::to_string(code) + " 0");
        frame += 2;
    }
    // The d-pad: the axes labelled so (a hat, or a pad's X and Y), else the first hat.
    std::vector<const PadAxis*> sticks;
    const PadAxis* dpadX = nullptr;
    const PadAxis* dpadY = nullptr;
    for (const PadAxis& axis : profile.axes) {
        const auto label = labels.axes.find(axis.code);
        // The first axis labelled as d-pad becomes X and a later one Y, so the profile has to list
        // X before Y. The pointers refer into profile.axes, which outlives this call.
        if (label != labels.axes.end() && IsDpad(label->second))
            (dpadX == nullptr ? dpadX : dpadY) = &axis;
        // An axis labelled as d-pad that isn't a hat is also kept here, so it gets both the d-pad
        // moves and the full push.
        if (!IsHatCode(axis.code))
            sticks.push_back(&axis);
    }
    if (dpadX == nullptr && PadAxisInfo(profile, ABS_HAT0X) != nullptr && PadAxisInfo(profile, ABS_HAT0Y) != nullptr) {
        dpadX = PadAxisInfo(profile, ABS_HAT0X);
        dpadY = PadAxisInfo(profile, ABS_HAT0Y);
    }
    // Each axis to its minimum, its maximum and back to rest, axes 0 and 1 last: one that rests
    // at an end of its range (a pedal) keeps its arrow lit once moved.
    auto push = [&](const PadAxis* axis) {
        const std::string code = std::to_string(axis->code);
        at(frame, "evabs 0 " + code + " " + std::to_string(axis->minimum));
        shot(frame, "min" + code);
        at(frame + 1, "evabs 0 " + code + " " + std::to_string(axis->maximum));
        shot(frame + 1, "max" + code);
        at(frame + 2, "evabs 0 " + code + " " + std::to_string(axis->rest));
        frame += 3;
    };
    // With six sticks, entries 2 to 5 are pushed first, then the d-pad, then entries 0 and 1; a
    // pad with a single stick has one arrow axis.
    const int arrowAxes = std::min<int>(2, static_cast<int>(sticks.size()));
    for (std::size_t n = arrowAxes; n < sticks.size(); ++n)
        push(sticks[n]);
    // hatFrame and hatEnd bracket the d-pad looks, two frames apart. From frame 20 they are hat20,
    // hat22, hat24 and hat26, with hatEnd at 28; without a d-pad the two are equal and the range
    // is empty.
    const int hatFrame = frame;
    if (dpadX != nullptr && dpadY != nullptr) {
        // Up, right, down, left, with the Y minimum as up. Each way returns to rest before the
        // next, so a look shows one direction at a time.
        const std::pair<const PadAxis*, int> ways[4] = {
            {dpadY, dpadY->minimum}, {dpadX, dpadX->maximum}, {dpadY, dpadY->maximum}, {dpadX, dpadX->minimum}};
        for (const auto& [axis, value] : ways) {
            at(frame, "evabs 0 " + std::to_string(axis->code) + " " + std::to_string(value));
            shot(frame, "hat" + std::to_string(frame));
            at(frame + 1, "evabs 0 " + std::to_string(axis->code) + " " + std::to_string(axis->rest));
            frame += 2;
        }
    }
    const int hatEnd = frame;
    for (int n = 0; n < arrowAxes; ++n)
        push(sticks[n]);
    // The last push put its axis back to rest one frame earlier, so this look sees every axis at
    // rest again. The quit follows two frames after it.
    shot(frame, "settled");
    frame += 1;
    at(frame + 1, "quit");

    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    const RunResult& result = outcome.result;
    // Leaving here keeps the code below from indexing the looks of a run that failed; the row
    // stays empty.
    if (!outcome.failures.empty() || result.exitStatus != 0) {
        seen.problem = "exit status " + std::to_string(result.exitStatus) + " " + FailureText(outcome) + "\n" +
                       result.err;
        return seen;
    }
    auto arrowsOf = [&](const std::string& what) { return ArrowsShown(outcome.timedLooks[shots.at(what)]); };
    const std::vector<std::string> lines = Lines(result.err);
    // Joysticks, Opened, Name, Axes, Buttons, Balls: then the button lines.
    if (lines.size() < 6 || lines[2].rfind("Name: ", 0) != 0) {
        seen.problem = "no description of the pad:\n" + result.err;
        return seen;
    }
    seen.row.name = lines[2].substr(6);
    // Takes the text after the last space. Without a space, npos + 1 wraps to 0 and the whole line
    // is returned.
    auto number = [&](std::size_t i) { return lines[i].substr(lines[i].rfind(' ') + 1); };
    seen.row.counts = number(3) + ", " + number(4) + ", " + number(5);

    // The keys go one at a time: a down line and an up line each, in order.
    std::size_t next = 6;
    for (int code : buttons) {
        if (next >= lines.size()) {
            seen.problem = "no line for " + EvdevCodeName(EV_KEY, code) + "\n" + result.err;
            return seen;
        }
        const std::string& down = lines[next];
        const std::string downTail = " down";
        // The length is checked first because the subtraction is unsigned and would wrap on a line
        // shorter than the tail.
        if (down.size() < downTail.size() ||
            down.compare(down.size() - downTail.size(), downTail.size(), downTail) != 0) {
            seen.problem = "for " + EvdevCodeName(EV_KEY, code) + " the report says \"" + down + "\"";
            return seen;
        }
        const int button = std::stoi(down.substr(down.find("Button ") + 7));
        seen.buttonOfKey[code] = button;
        // Lines drops the line ends, so one is added back before the comparison. The release must
        // name the same button as the press.
        if (next + 1 >= lines.size() || lines[next + 1] + "\n" != ButtonLine(0, button, false)) {
            seen.problem = "no release line after \"" + down + "\"";
            return seen;
        }
        next += 2;
    }
    // The key lines are used up here and the script only moves axes after the last key, so
    // whatever is left is put down to the d-pad.
    const bool hatWrote = next != lines.size();

    // Filled by button number, not by key order; a bullseye that no key reached keeps its "-".
    std::vector<std::string> bullseyes(BULLSEYES, "-");
    for (const auto& [code, button] : seen.buttonOfKey) {
        if (button < BULLSEYES)
            bullseyes[button] = LabelOf(labels.keys, EV_KEY, code);
    }
    for (int b = 0; b < BULLSEYES; ++b)
        seen.row.bullseyes += (b == 0 ? "" : ", ") + bullseyes[b];

    std::string horizontal;
    std::string vertical;
    for (const PadAxis* axis : sticks) {
        const std::string code = std::to_string(axis->code);
        const std::string atMax = arrowsOf("max" + code);
        const std::string atMin = arrowsOf("min" + code);
        seen.arrowsAtMax[axis->code] = atMax;
        seen.arrowsAtMin[axis->code] = atMin;
        const std::string label = LabelOf(labels.axes, EV_ABS, axis->code);
        // An axis counts as horizontal or vertical only if both of its ends light the expected
        // arrows. Any other axis that lit something is noted in brackets with what its minimum and
        // maximum showed.
        if (atMax == "right arrow" && atMin == "left arrow")
            horizontal = label;
        else if (atMax == "down arrow" && atMin == "up arrow")
            vertical = label;
        else if (atMax != "no arrow" || atMin != "no arrow")
            horizontal += " (" + label + ": " + atMin + " to " + atMax + ")";
    }
    // When both directions carry the same label, as two axes of one stick can, it is written once.
    seen.row.arrows = horizontal == vertical ? horizontal : "across " + horizontal + ", up and down " + vertical;

    std::string dpadButtons;
    for (const auto& [code, button] : seen.buttonOfKey) {
        const auto label = labels.keys.find(code);
        if (label != labels.keys.end() && IsDpad(label->second))
            dpadButtons += (dpadButtons.empty() ? "" : ", ") + std::to_string(button);
    }
    // Keys labelled as d-pad take precedence over d-pad axes. Buttons 11 to 14 would read "buttons
    // 11, 12, 13, 14: report lines".
    if (!dpadButtons.empty()) {
        seen.row.dpad = "buttons " + dpadButtons + ": report lines";
    } else if (dpadX == nullptr || dpadY == nullptr) {
        seen.row.dpad = "no d-pad";
    } else {
        std::string shown;
        for (int f = hatFrame; f < hatEnd; f += 2) {
            const std::string arrows = arrowsOf("hat" + std::to_string(f));
            if (arrows != "no arrow")
                shown += (shown.empty() ? "" : ", ") + arrows;
        }
        const std::string nothing = IsHatCode(dpadX->code) ? "nothing (a hat)" : "nothing";
        // cppcheck-suppress knownConditionTrueFalse  ; here shown may be non-empty and hatWrote false
        seen.row.dpad = shown.empty() && !hatWrote ? nothing : shown + (hatWrote ? " and report lines" : "");
    }

    // Only axis 0 has its resting value stated, for example "128 of 0..255: no arrow".
    const PadAxis* restX = PadAxisInfo(profile, PadAxisCode(profile, 0));
    std::string rest = arrowsOf("rest");
    if (restX != nullptr)
        rest = std::to_string(restX->rest) + " of " + std::to_string(restX->minimum) + ".." +
               std::to_string(restX->maximum) + ": " + rest;
    // "rest" was taken before any input and "settled" after all of it, so a difference means an
    // untouched axis is shown differently from one that was moved and returned.
    if (arrowsOf("settled") != arrowsOf("rest"))
        rest += "; moved and back at rest: " + arrowsOf("settled");
    seen.row.rest = rest;
    return seen;
}

}  // namespace

// Gives only the cells after the pad and runtime columns, which the caller puts in front. A '|' in
// the name is escaped because it would otherwise end the table cell.
std::string Describe(const ShownRow& row)
{
    std::string name;
    for (char c : row.name)
        name += c == '|' ? std::string("\\|") : std::string(1, c);
    return "`\"" + name + "\"` | " + row.counts + " | " + row.bullseyes + " | " + row.arrows + " | " + row.dpad +
           " | " + row.rest;
}

std::string RuntimeColumn()
{
    return OnClassicSdl() ? "classic SDL 1.2" : "sdl12-compat";
}

std::vector<std::string> RuntimeColumns()
{
    // With no SDL2 version to name, only the plain column can apply.
    const std::string sdl2 = LoadedSdl2Version();
    if (OnClassicSdl() || sdl2.empty())
        return {RuntimeColumn()};
    return {RuntimeColumn() + ", SDL2 " + sdl2, RuntimeColumn()};
}

// A folder that can't be opened gives an empty list. The sort is needed because readdir returns
// entries in no particular order.
std::vector<std::string> ProfileStems(const std::string& padsDir)
{
    std::vector<std::string> stems;
    if (DIR* dir = opendir(padsDir.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            PadLabels labels;
            std::string error;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ini") == 0 &&
                (!ParsePadLabels(ReadFile(padsDir + "/" + file), labels, error) || !labels.title.empty()))
                stems.push_back(file.substr(0, file.size() - 4));
        }
        closedir(dir);
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

// The files are checked before the run, so a bad profile or a missing title costs no program
// start. On failure pad may be partly filled and must not be used.
bool ObserveProfile(const std::string& padsDir, const std::string& stem, ObservedProfile& pad, std::string& error)
{
    if (!LoadPadProfile(padsDir, stem, pad.profile, error))
        return false;
    if (!ParsePadLabels(ReadFile(padsDir + "/" + stem + ".ini"), pad.labels, error)) {
        error = stem + ".ini: " + error;
        return false;
    }
    if (pad.labels.title.empty()) {
        error = stem + ".ini has no title";
        return false;
    }
    pad.seen = Observe(stem, pad.profile, pad.labels);
    error = pad.seen.problem;
    return error.empty();
}

MarkerLabels LitBy(const Observation& seen, const PadLabels& labels)
{
    MarkerLabels lit;
    for (const auto& [code, button] : seen.buttonOfKey) {
        // Boxes 0 to 3 are the arrows and the bullseyes follow, so button 2 labels box 6.
        if (button < BULLSEYES)
            lit.box[4 + button] = LabelOf(labels.keys, EV_KEY, code);
    }
    static const char* const WAYS[4] = {"up", "right", "down", "left"};
    // Words such as "and" or "arrow" match no direction and are passed over. Different labels
    // lighting the same arrow are joined, as in "left stick / d-pad", while a label already there
    // alone isn't repeated.
    const auto light = [&](const std::string& shown, int code) {
        std::istringstream words(shown);
        std::string word;
        while (words >> word) {
            for (int d = 0; d < 4; ++d) {
                std::string& label = lit.box[d];
                const std::string axis = LabelOf(labels.axes, EV_ABS, code);
                if (word == WAYS[d] && label != axis)
                    label += (label.empty() ? "" : " / ") + axis;
            }
        }
    };
    // Both maps are needed, since an axis lights one arrow at its minimum and the opposite one at
    // its maximum. Labels from the minimum looks come first in a joined text.
    for (const auto& [code, shown] : seen.arrowsAtMin)
        light(shown, code);
    for (const auto& [code, shown] : seen.arrowsAtMax)
        light(shown, code);
    return lit;
}
