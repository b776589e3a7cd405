/*
 * Works out what the window shows for each control of a pad and writes that as a scenario. PadTour
 * walks the buttons and then the axes, pairing each press with its release and a sentence from
 * KeyShows or AxisShows; TourScenario then lays these steps out on a frame timeline. Button and
 * axis numbers come from PadButtonCode and PadAxisCode, so the sentences follow the drivers'
 * numbering. The commands name pad 0, the one pad the scenario declares.
 */
#include "vpad_tour.h"

#include <linux/input.h>

#include "evdev_codes.h"

namespace {

constexpr int BULLSEYES = 6;
constexpr const char* BULLSEYE_PLACES[BULLSEYES] = {"bottom", "right",         "left",
                                                    "top",    "left shoulder", "right shoulder"};
constexpr long FIRST_FRAME = 30;  // the window is up by then
constexpr long STEP_FRAMES = 50;  // half a second at the program's 10 ms a frame
// Must stay below STEP_FRAMES, so that a control is let go before the next step: here 20 idle
// frames lie between.
constexpr long HOLD_FRAMES = 30;

bool IsHatCode(int code)
{
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

int ButtonOf(const PadProfile& profile, int code)
{
    // Counts up until PadButtonCode gives a negative code, which ends the button list; a code that
    // is not a button gives -1.
    for (int n = 0;; ++n) {
        const int each = PadButtonCode(profile, n);
        if (each < 0 || each == code)
            return each < 0 ? -1 : n;
    }
}

std::string Label(const std::map<int, std::string>& labels, int type, int code)
{
    // A label from the key file wins; otherwise the control goes by its evdev code name.
    const auto label = labels.find(code);
    return label != labels.end() ? label->second : EvdevCodeName(type, code);
}

}  // namespace

std::string KeyShows(const PadProfile& profile, int code)
{
    const int n = ButtonOf(profile, code);
    if (n < 0)
        return "no button, lights nothing";
    std::string shows = n < BULLSEYES ? "bullseye " + std::to_string(n) + ", " + BULLSEYE_PLACES[n]
                                      : "button " + std::to_string(n) + ", lights nothing";
    // Both drivers number these last; only sdl12-compat counts them at all.
    if (code < BTN_MISC)
        shows += " (on classic SDL 1.2 no button: nothing)";
    return shows;
}

std::string AxisShows(const PadProfile& profile, int code, bool atMaximum)
{
    // Hats are sorted out first, so a hat's code is never compared with the codes of axes 0 and 1.
    if (IsHatCode(code))
        return "lights nothing (a hat)";
    if (code == PadAxisCode(profile, 0))
        return atMaximum ? "right arrow" : "left arrow";
    if (code == PadAxisCode(profile, 1))
        return atMaximum ? "down arrow" : "up arrow";
    return "lights nothing";
}

std::vector<TourStep> PadTour(const PadProfile& profile, const PadLabels& labels, bool everyControl)
{
    std::vector<TourStep> steps;
    for (int n = 0; PadButtonCode(profile, n) >= 0; ++n) {
        const int code = PadButtonCode(profile, n);
        if (!everyControl && labels.keys.count(code) == 0)
            continue;
        // evkey takes the kernel code, not the button number n.
        const std::string name = std::to_string(code);
        steps.push_back({Label(labels.keys, EV_KEY, code) + ": " + KeyShows(profile, code),
                         {"evkey 0 " + name + " 1"},
                         {"evkey 0 " + name + " 0"}});
    }
    for (const PadAxis& axis : profile.axes) {
        if (!everyControl && labels.axes.count(axis.code) == 0)
            continue;
        const std::string name = std::to_string(axis.code);
        const std::string label = Label(labels.axes, EV_ABS, axis.code);
        // A labelled axis also shows its code name; an unlabelled one already goes by that name,
        // so it isn't repeated.
        const std::string what = labels.axes.count(axis.code) != 0
                                     ? label + " (" + EvdevCodeName(EV_ABS, axis.code) + ")"
                                     : label;
        // Both steps end at rest, or the axis would stay at its end and keep its arrow lit during
        // later steps.
        const std::string rest = "evabs 0 " + name + " " + std::to_string(axis.rest);
        steps.push_back({what + " at its minimum: " + AxisShows(profile, axis.code, false),
                         {"evabs 0 " + name + " " + std::to_string(axis.minimum)},
                         {rest}});
        steps.push_back({what + " at its maximum: " + AxisShows(profile, axis.code, true),
                         {"evabs 0 " + name + " " + std::to_string(axis.maximum)},
                         {rest}});
    }
    return steps;
}

std::string TourScenario(const std::string& stem, const std::vector<TourStep>& steps, bool loop)
{
    // The frame just after the last step's slot, where the scenario repeats or quits: three steps
    // give 30 + 3 * 50 = 180.
    const long end = FIRST_FRAME + static_cast<long>(steps.size()) * STEP_FRAMES;
    std::string text = "profile " + stem + "\n";
    if (loop)
        text += "loop " + std::to_string(end) + "\n";
    long frame = FIRST_FRAME;
    for (const TourStep& step : steps) {
        std::string said;
        // A '#' would start a comment in the scenario.
        for (char c : step.said)
            said += c == '#' ? std::string("no.") : std::string(1, c);
        // The sync line precedes the commands of the same frame, and the timeline's sort is
        // stable, so the step is named before it acts.
        text += "at " + std::to_string(frame) + " sync " + said + "\n";
        for (const std::string& command : step.commands)
            text += "at " + std::to_string(frame) + " " + command + "\n";
        for (const std::string& command : step.after)
            text += "at " + std::to_string(frame + HOLD_FRAMES) + " " + command + "\n";
        frame += STEP_FRAMES;
    }
    if (!loop)
        text += "at " + std::to_string(end) + " quit\n";
    return text;
}
