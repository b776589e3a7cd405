/*
 * Explains in plain sentences why SDL would pass over a pad, working from its profile alone. Each
 * answer first states the rule of the chosen way of finding joysticks, then what this device has
 * or lacks under it. The classic and the scanning way compare axes and buttons directly through
 * one shared helper, while the udev way builds the device's udev properties and reads the class
 * from them. When the device meets the rule after all, the text says so instead of inventing a
 * reason.
 */
#include "vpad_why.h"

#include <linux/input.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "vpad_sysfs.h"

namespace {

bool HasAxis(const PadProfile& profile, int code)
{
    return PadAxisInfo(profile, code) != nullptr;
}

bool AnyKey(const PadProfile& profile, std::initializer_list<int> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&profile](int code) { return PadHasKey(profile, code); });
}

// Joins the parts as a sentence would: "a", "a and b", "a, b and c". No parts give an empty
// string.
std::string Listed(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

// What of ABS_X, ABS_Y and the buttons both scans look for the device lacks.
std::vector<std::string> Lacks(const PadProfile& profile, bool otherAxesCount)
{
    std::vector<std::string> lacks;
    if (!HasAxis(profile, ABS_X))
        lacks.emplace_back("ABS_X");
    if (!HasAxis(profile, ABS_Y))
        lacks.emplace_back("ABS_Y");
    bool other = false;
    // These axes matter only to a caller that sets `otherAxesCount`, for whom one of them can
    // stand in for a button.
    for (const int code : {ABS_RX, ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER, ABS_WHEEL, ABS_GAS, ABS_BRAKE})
        other = other || HasAxis(profile, code);
    // The whole group is one entry, since any single member would do. A device with ABS_X, ABS_Y
    // and ABS_RX but no buttons lacks nothing when other axes count, and lacks this entry when
    // they don't.
    if (!AnyKey(profile, {BTN_TRIGGER, BTN_A, BTN_1}) && !(otherAxesCount && other))
        lacks.emplace_back(otherAxesCount ? "any of BTN_TRIGGER, BTN_A (BTN_SOUTH), BTN_1 and ABS_RX, ABS_RY, ABS_RZ, "
                                            "ABS_THROTTLE, ABS_RUDDER, ABS_WHEEL, ABS_GAS, ABS_BRAKE"
                                          : "any of BTN_TRIGGER, BTN_A (BTN_SOUTH) and BTN_1");
    return lacks;
}

std::string Named(const PadProfile& profile)
{
    return "\"" + profile.name + "\"";
}

// Gives the first class found, so the order of the list decides when udev sets several. The "=1"
// in the search keeps ID_INPUT_KEY from matching inside ID_INPUT_KEYBOARD=1. The joystick class
// isn't in the list; the caller tests for it separately.
std::string UdevClass(const std::string& properties)
{
    for (const char* each : {"ACCELEROMETER", "TOUCHPAD", "TABLET", "TOUCHSCREEN", "MOUSE", "KEYBOARD", "KEY"})
        if (properties.find(std::string("ID_INPUT_") + each + "=1") != std::string::npos)
            return std::string("ID_INPUT_") + each;
    return "";
}

}  // namespace

// `way` is "classic" or "sdl2-udev"; any other value is answered as SDL2's own scan of /dev/input.
std::string NoJoystickWhy(const PadProfile& profile, const std::string& way)
{
    if (way == "classic") {
        // False because classic SDL wants a real button: an axis such as ABS_RX doesn't make up
        // for one.
        const std::vector<std::string> lacks = Lacks(profile, false);
        return "Classic SDL 1.2 counts a device as a joystick only when it has the axes ABS_X and ABS_Y and one of "
               "the buttons BTN_TRIGGER, BTN_A (BTN_SOUTH) and BTN_1.\n" +
               Named(profile) +
               (lacks.empty() ? " has them, yet this run counted it as none.\n" : " lacks " + Listed(lacks) + ".\n");
    }
    if (way == "sdl2-udev") {
        const std::string properties = InputIdProperties(profile);
        const std::string kind = UdevClass(properties);
        std::string out = "SDL2, finding pads through udev (its default), counts a device that udev's input_id "
                          "classes as a joystick (ID_INPUT_JOYSTICK: joystick buttons, BTN_TRIGGER to BTN_DIGI or "
                          "BTN_TRIGGER_HAPPY, or axes from ABS_RX to ABS_PRESSURE), and passes over one udev takes "
                          "for a motion sensor or a touchpad.\n";
        // This comes before the tests of `kind`, because a device can carry the joystick property
        // together with another class, and then its class isn't what is missing.
        if (properties.find("ID_INPUT_JOYSTICK=1") != std::string::npos)
            return out + "udev gives " + Named(profile) + " ID_INPUT_JOYSTICK, yet this run counted it as none.\n";
        // Two things lead to this class, and the text names the one that applies: the device
        // declares the property itself, or its three axes without keys look like a sensor.
        if (kind == "ID_INPUT_ACCELEROMETER")
            return out + "udev takes " + Named(profile) + " for a motion sensor (ID_INPUT_ACCELEROMETER: " +
                   (std::find(profile.props.begin(), profile.props.end(), INPUT_PROP_ACCELEROMETER) !=
                            profile.props.end()
                        ? "INPUT_PROP_ACCELEROMETER"
                        : "ABS_X, ABS_Y and ABS_Z, and no keys") +
                   ").\n";
        if (kind == "ID_INPUT_TOUCHPAD")
            return out + "udev takes " + Named(profile) +
                   " for a touchpad (ID_INPUT_TOUCHPAD: BTN_TOOL_FINGER with "
                   "ABS_X and ABS_Y).\n";
        // The key classes only say that the device has some keys, which explains nothing here, so
        // they share the last message with devices that got no class.
        if (!kind.empty() && kind != "ID_INPUT_KEY" && kind != "ID_INPUT_KEYBOARD")
            return out + "udev takes " + Named(profile) + " for another kind of device (" + kind + ").\n";
        return out + Named(profile) + " has neither those buttons nor those axes.\n";
    }
    // True because this scan accepts one of the further axes in place of a button.
    const std::vector<std::string> lacks = Lacks(profile, true);
    std::string out = "SDL2, scanning /dev/input itself (SDL_JOYSTICK_DISABLE_UDEV=1, or in a container), counts a "
                      "device as a joystick only when it has ABS_X and ABS_Y, and one of BTN_TRIGGER, BTN_A "
                      "(BTN_SOUTH), BTN_1 or an axis such as ABS_RX.\n";
    if (!lacks.empty())
        return out + Named(profile) + " lacks " + Listed(lacks) + ".\n";
    return out + Named(profile) + " has them, yet this run counted it as none.\n";
}
