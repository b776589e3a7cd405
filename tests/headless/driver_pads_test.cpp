// What SDL's own Linux drivers make of pads plugged and unplugged while the program runs, and of
// sticks that rest off centre, on the SDL 1.2 this runs on. Where the two libraries differ, each
// case states both outcomes, keyed by the quirk behind them.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "observed.h"
#include "program_helpers.h"
#include "runtime_quirks.h"
#include "scenario_run.h"

namespace {

std::string At(int frame, const std::string& command)
{
    return "at " + std::to_string(frame) + " " + command + "\n";
}

std::string Xbox0()
{
    return OpenedLines(0, HasQuirk(Quirk::TidiesPadNames) ? "Xbox 360 Controller" : "Microsoft X-Box 360 pad", 6, 11,
                       0);
}

std::string Generic1()
{
    return OpenedLines(1,
                       HasQuirk(Quirk::TidiesPadNames) ? "DragonRise Inc. Generic USB Joystick"
                                                       : "DragonRise Inc.   Generic   USB  Joystick  ",
                       4, 12, 0);
}

// A pad script that ends with its own quit, and the whole report it must give.
Scenario DriverRun(const std::string& name, const std::string& script, const std::string& report)
{
    Scenario scenario;
    scenario.name = name;
    scenario.padScript = Lines(script);
    scenario.transcript = Lines(report);
    scenario.timeoutSeconds = 20;
    return scenario;
}

// ---- Unplugging while running ----

// The monitored pad unplugged with a button held, then its digit and the other pad's: the scenario
// file kernel_pad_unplugged.txt (Headless/WholeProgram.Scenario/kernel_pad_unplugged, Run/...).

// Another pad goes: nothing shows. Its digit then fails where a gone pad can't be opened, and the
// monitored pad is opened again; where it still opens, that dead pad is monitored and the first
// pad's press is lost.
TEST(DriverUnplug, AnotherPadThenItsDigit)
{
    const bool opens = HasQuirk(Quirk::OpensUnpluggedPads);
    Scenario scenario = DriverRun("another-pad-unplugged",
                                  "profile xbox360\nprofile generic-usb\n" + At(5, "unplug 1") + At(9, "key 49") +
                                      At(13, "evkey 0 BTN_B 1") + At(19, "quit"),
                                  CountLine(2) + Xbox0() +
                                      (opens ? Generic1() : FailureLine(1) + Xbox0() + ButtonLine(0, 1, true)));
    scenario.timedLooks = {{17, opens ? "bare" : "b1"}};
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
}

// CPU time (user + system, in clock ticks) the process has used.
long CpuTicks(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = -1;
    long stime = -1;
    for (int n = 3; fields >> field; ++n) {  // field 3 is the state
        if (n == 14)
            utime = std::stol(field);
        if (n == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// The share of one core used over `seconds` of wall time, reading the output meanwhile.
double CpuShare(RunningProgram& running, double seconds)
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long before = CpuTicks(running.pid);
    const auto start = std::chrono::steady_clock::now();
    ReadOutput(running, seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = CpuTicks(running.pid);
    if (before < 0 || after < 0 || wall <= 0)
        return -1;
    return static_cast<double>(after - before) / static_cast<double>(ticksPerSecond) / wall;
}

constexpr double MEASURE_S = 2.0;

// A step measuring the CPU share into `share`, then a frame to show the loop still answers.
std::function<bool(RunningProgram&, std::string&)> MeasureCpu(double& share)
{
    return [&share](RunningProgram& running, std::string& why) {
        share = CpuShare(running, MEASURE_S);
        if (share < 0)
            why = "no CPU time in /proc";
        else if (!Sync(running))
            why = "no frame after " + std::to_string(MEASURE_S) + " s";
        return why.empty();
    };
}

// With the monitored pad gone the loop neither spins on the dead descriptor nor stalls: it uses
// no more of a core than with the pad plugged, answers every frame, and ends normally.
TEST(DriverUnplug, NoSpinNoHangWhileUnplugged)
{
    constexpr double MARGIN = 0.05;   // of one core, for scheduling noise
    double shares[3] = {-1, -1, -1};  // plugged, unplugged, after its digit
    Scenario scenario = DriverRun(
        "unplugged-no-spin", "profile xbox360",
        // Its digit: nothing open where a gone pad can't be opened, else the dead pad.
        CountLine(1) + Xbox0() + (HasQuirk(Quirk::OpensUnpluggedPads) ? Xbox0() : FailureLine(0) + FailureLine(0)));
    scenario.timeoutSeconds = 60;
    scenario.steps = {{"wait", "Number of Balls: 0"},
                      {"call", "plugged", MeasureCpu(shares[0])},
                      {"send", "unplug 0"},
                      {"call", "unplugged", MeasureCpu(shares[1])},
                      {"keys", "0"},
                      {"call", "after its digit", MeasureCpu(shares[2])},
                      {"close", ""}};
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
    std::printf("CPU, share of one core: plugged %.3f, unplugged %.3f, after its digit %.3f\n", shares[0], shares[1],
                shares[2]);
    EXPECT_LE(shares[1], shares[0] + MARGIN) << "plugged " << shares[0] << ", unplugged " << shares[1];
    EXPECT_LE(shares[2], shares[0] + MARGIN) << "plugged " << shares[0] << ", after the digit " << shares[2];
}

// ---- A pad plugged after start ----

TEST(DriverHotplug, PadPluggedAfterStart)
{
    // Both libraries count at start-up; the late pad never gets an index, and the first pad's press
    // still shows.
    Scenario scenario = DriverRun("pad-plugged-after-start",
                                  "profile xbox360\nlater profile generic-usb\n" + At(5, "plug 1") + At(10, "key 49") +
                                      At(14, "evkey 1 BTN_TRIGGER 1") + At(14, "evkey 0 BTN_A 1") + At(18, "quit"),
                                  CountLine(1) + Xbox0() + FailureLine(1) + Xbox0() + ButtonLine(0, 0, true));
    scenario.timedLooks = {{16, "b0"}};
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
}

// ---- Devices beside a pad ----

// A PlayStation pad comes with its motion sensors (and, from the DualShock 4 on, its touchpad) as
// input devices of their own, plugged around it here; neither driver takes them for joysticks.
struct BesideCase {
    const char* pad;
    const char* beside[2];
    const char* name;
    int buttons;
};

const BesideCase BESIDE_CASES[] = {
    {"dualshock3", {"dualshock3-motion", nullptr}, "Sony PLAYSTATION(R)3 Controller", 17},
    {"dualshock4",
     {"dualshock4-touchpad", "dualshock4-motion"},
     "Sony Interactive Entertainment Wireless Controller",
     13},
    {"dualsense", {"dualsense-touchpad", "dualsense-motion"}, "Sony Interactive Entertainment Wireless Controller", 13},
};

TEST(DriverCount, TouchpadAndMotionSensorsAreNoJoysticks)
{
    for (const BesideCase& c : BESIDE_CASES) {
        SCOPED_TRACE(c.pad);
        const std::string pad = OpenedLines(0, c.name, 6, c.buttons, 0);
        std::string script = std::string("profile ") + c.beside[0] + "\nprofile " + c.pad + "\n";
        if (c.beside[1] != nullptr)
            script += std::string("profile ") + c.beside[1] + "\n";
        const Scenario scenario = DriverRun(std::string(c.pad) + "-beside-devices",
                                            script + At(5, "key 49") + At(9, "quit"),
                                            CountLine(1) + pad + FailureLine(1) + pad);
        EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
    }
}

// ---- Sticks at rest and pushed, against the dead zone of 3200 ----

struct RestCase {
    const char* name;
    const char* profile;
    std::string moves;    // pad 0's moves; the look is at frame 10
    const char* setting;  // SDL_LINUX_JOYSTICK_DEADZONES, or nullptr
    const char* marks;
    const char* marksWhereFlatOnlyWhenAsked;  // nullptr: the same
};

const RestCase REST_CASES[] = {
    // 0..255 with the kernel's flat of 15: at rest inside it, from the start or moved there. (A
    // value held from the start shows on neither library, flat or not: classic SDL 1.2 reads no
    // start values, SDL2 holds them back until the axis moves more than a jitter.)
    {"Range255RestsAt128", "generic-usb", "", nullptr, "bare", nullptr},
    {"Range255RestsAt142FromStart", "generic-usb", At(0, "evabs 0 ABS_X 142"), nullptr, "bare", nullptr},
    {"Range255MovedTo142", "generic-usb", At(4, "evabs 0 ABS_X 142"), nullptr, "bare", nullptr},
    {"Range255PushedTo160", "generic-usb", At(4, "evabs 0 ABS_X 160"), nullptr, "right", nullptr},
    {"Range255PushedUpTo96", "generic-usb", At(4, "evabs 0 ABS_Y 96"), nullptr, "up", nullptr},
    // The user's own setting brings SDL2's raw scaling back; classic SDL 1.2 has no such switch.
    {"Range255At142UserTurnsFlatOff", "generic-usb", At(4, "evabs 0 ABS_X 142"), "0", "bare", "right"},
    // 0..1023 with flat 63: resting 63 off centre.
    {"Range1023RestsAt575", "flight-stick", At(4, "evabs 0 ABS_X 575"), nullptr, "bare", nullptr},
    {"Range1023At575UserTurnsFlatOff", "flight-stick", At(4, "evabs 0 ABS_X 575"), "0", "bare", "right"},
    // A full-range stick: both drivers take the flat of 128 off the value and stretch the rest,
    // so 3300 reads just under the dead zone and 3500 beyond it.
    {"XboxRestsAt2500", "xbox360", At(4, "evabs 0 ABS_X 2500"), nullptr, "bare", nullptr},
    {"XboxPushedTo3300", "xbox360", At(4, "evabs 0 ABS_X 3300"), nullptr, "bare", nullptr},
    {"XboxPushedTo3500", "xbox360", At(4, "evabs 0 ABS_X 3500"), nullptr, "right", nullptr},
};

void PrintTo(const RestCase& c, std::ostream* os)
{
    *os << c.name;
}

// The start-up lines of a profile's lone pad.
std::string StartLines(const std::string& profile)
{
    const bool tidied = HasQuirk(Quirk::TidiesPadNames);
    if (profile == "generic-usb")
        return CountLine(1) + OpenedLines(0,
                                          tidied ? "DragonRise Inc. Generic USB Joystick"
                                                 : "DragonRise Inc.   Generic   USB  Joystick  ",
                                          4, 12, 0);
    if (profile == "flight-stick")
        return CountLine(1) + OpenedLines(0, tidied ? "Logitech Extreme 3D" : "Logitech Logitech Extreme 3D", 4, 12, 0);
    return CountLine(1) + Xbox0();
}

class DriverRest : public testing::TestWithParam<RestCase> {};

TEST_P(DriverRest, ArrowsAsTheDriverScales)
{
    const RestCase& c = GetParam();
    Scenario scenario = DriverRun(c.name, std::string("profile ") + c.profile + "\n" + c.moves + At(12, "quit"),
                                  StartLines(c.profile));
    if (c.setting != nullptr)
        scenario.setEnv = {std::string("SDL_LINUX_JOYSTICK_DEADZONES=") + c.setting};
    const bool asked = c.marksWhereFlatOnlyWhenAsked != nullptr && HasQuirk(Quirk::HonoursFlatOnlyWhenAsked);
    scenario.timedLooks = {{10, asked ? c.marksWhereFlatOnlyWhenAsked : c.marks}};
    EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRest, testing::ValuesIn(REST_CASES),
                         [](const testing::TestParamInfo<RestCase>& info) { return info.param.name; });

// ---- A kernel flat of a quarter of the range or more ----

// Both Linux drivers take the flat off with (value - flat) / (range / 2 - 2 * flat), which turns
// round once the flat passes a quarter of the range (and stills the axis at exactly a quarter).
// Where a device has such a flat the program has SDL2 read raw values, which point the right way;
// classic SDL 1.2 has no such switch and reads these pushes backwards.
struct WideFlatCase {
    const char* name;
    const char* base;  // the kit profile the worn pad is made from
    int flat;          // the flat given to its ABS_X and ABS_Y
    std::string moves;
    const char* compatMarks;        // sdl12-compat
    const char* classicMarks;       // classic SDL 1.2
    const char* setting = nullptr;  // the user's own SDL_LINUX_JOYSTICK_DEADZONES
    bool besideNarrowPad = false;   // a generic-usb pad (flat 15), monitored, resting at 142
};

const WideFlatCase WIDE_FLAT_CASES[] = {
    // 0..255 with flat 100, as `evdev-joystick --deadzone` leaves a worn stick.
    {"Range255Flat100PushedRight", "generic-usb", 100, At(4, "evabs 0 ABS_X 255"), "right", "left"},
    {"Range255Flat100PushedLeft", "generic-usb", 100, At(4, "evabs 0 ABS_X 0"), "left", "right"},
    {"Range255Flat100PushedUp", "generic-usb", 100, At(4, "evabs 0 ABS_Y 0"), "up", "down"},
    // Inside that flat, 72 off centre: the raw value is well past the program's dead zone.
    {"Range255Flat100RestsAt200", "generic-usb", 100, At(4, "evabs 0 ABS_X 200"), "right", "bare"},
    // 4 x 64 = 256, one past the range of 255; classic SDL 1.2's product overflows to 0 there.
    {"Range255Flat64PushedRight", "generic-usb", 64, At(4, "evabs 0 ABS_X 255"), "right", "bare"},
    // A full-range stick with flat 20000.
    {"FullRangeFlat20000PushedRight", "xbox360", 20000, At(4, "evabs 0 ABS_X 32767"), "right", "left"},
    {"FullRangeFlat20000PushedDown", "xbox360", 20000, At(4, "evabs 0 ABS_Y 32767"), "down", "up"},
    {"FullRangeFlat20000RestsAt10000", "xbox360", 20000, At(4, "evabs 0 ABS_X 10000"), "right", "bare"},
    // The user's own setting stands, and SDL2 then reads the push backwards too.
    {"FullRangeFlat20000UserAsksForFlat", "xbox360", 20000, At(4, "evabs 0 ABS_X 32767"), "left", "left", "1"},
    // The choice is the run's: a worn pad beside a common one costs the common one its flat.
    {"NarrowPadBesideAWornOneRestsAt142", "xbox360", 20000, At(4, "evabs 0 ABS_X 142"), "right", "bare", nullptr, true},
};

void PrintTo(const WideFlatCase& c, std::ostream* os)
{
    *os << c.name;
}

// The kit's profile with ABS_X and ABS_Y given `flat`, as profile "worn" in `folder`.
bool WriteWornProfile(const std::string& folder, const std::string& base, int flat)
{
    std::string text;
    std::ifstream in(std::string(PADS_DIR) + "/" + base + ".evemu");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("A: 00 ", 0) == 0 || line.rfind("A: 01 ", 0) == 0) {
            std::istringstream words(line.substr(3));
            std::string code;
            long minimum = 0;
            long maximum = 0;
            long fuzz = 0;
            long oldFlat = 0;
            long resolution = 0;
            words >> code >> minimum >> maximum >> fuzz >> oldFlat >> resolution;
            line = "A: " + code + " " + std::to_string(minimum) + " " + std::to_string(maximum) + " " +
                   std::to_string(fuzz) + " " + std::to_string(flat) + " " + std::to_string(resolution);
        }
        text += line + "\n";
    }
    return !text.empty() && WriteFile(folder + "/worn.evemu", text);
}

class DriverWideFlat : public testing::TestWithParam<WideFlatCase> {};

TEST_P(DriverWideFlat, DirectionsAsTheDriverReadsThem)
{
    const WideFlatCase& c = GetParam();
    ScratchDir pads;
    ASSERT_FALSE(pads.path.empty());
    ASSERT_TRUE(WriteWornProfile(pads.path, c.base, c.flat));
    if (c.besideNarrowPad) {
        ASSERT_TRUE(
            WriteFile(pads.path + "/generic-usb.evemu", ReadFile(std::string(PADS_DIR) + "/generic-usb.evemu")));
    }
    const std::string worn = StartLines(c.base).substr(CountLine(1).size());
    const std::string script = c.besideNarrowPad ? "profile generic-usb\nprofile worn\n" : "profile worn\n";
    Scenario scenario = DriverRun(
        c.name, script + c.moves + At(12, "quit"),
        c.besideNarrowPad ? CountLine(2) + StartLines("generic-usb").substr(CountLine(1).size()) : CountLine(1) + worn);
    scenario.setEnv = {"VPAD_PADS=" + pads.path};
    if (c.setting != nullptr)
        scenario.setEnv.push_back(std::string("SDL_LINUX_JOYSTICK_DEADZONES=") + c.setting);
    const bool compat = HasQuirk(Quirk::HonoursFlatOnlyWhenAsked);
    const char* marks = compat ? c.compatMarks : c.classicMarks;
    scenario.timedLooks = {{10, marks}};
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    PrintObserved("pads (kernel flat)",
                  std::string(c.name) + ": " + c.base + " range, flat " + std::to_string(c.flat) +
                      (c.setting != nullptr ? ", user's SDL_LINUX_JOYSTICK_DEADZONES=1" : "") +
                      (c.besideNarrowPad ? ", monitored generic-usb (flat 15) beside it" : ""),
                  Summary(outcome.result) + ", window shows " + marks);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverWideFlat, testing::ValuesIn(WIDE_FLAT_CASES),
                         [](const testing::TestParamInfo<WideFlatCase>& info) { return info.param.name; });

// The values behind those arrows, from a probe that prints SDL's axis events: a 0..255 stick
// (flat 15) moved from 128 to 142, to 160, and back.
TEST(DriverAxisValues, Range255WithAndWithoutTheFlat)
{
    for (const char* deadzones : {"1", "0"}) {
        SCOPED_TRACE(std::string("SDL_LINUX_JOYSTICK_DEADZONES=") + deadzones);
        Scenario scenario = DriverRun("axis-probe",
                                      "profile generic-usb\n" + At(4, "evabs 0 ABS_X 142") +
                                          At(6, "evabs 0 ABS_X 160") + At(8, "evabs 0 ABS_X 128") + At(10, "quit"),
                                      "");
        scenario.executable = AXIS_PROBE;
        // The probe has no focus under the dummy driver, and SDL2 drops focusless moves unless told.
        scenario.setEnv = {std::string("SDL_LINUX_JOYSTICK_DEADZONES=") + deadzones,
                           "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"};
        if (deadzones[0] == '0' && HasQuirk(Quirk::HonoursFlatOnlyWhenAsked)) {
            // The raw scaling, after the value the axis held.
            scenario.output = "axis 0 128\naxis 0 3726\naxis 0 8352\naxis 0 128\n";
        } else {
            // 142 inside the flat reads 0: where the old value comes first that is the first line
            // (and the move itself, the same value, sends nothing), elsewhere the move sends it.
            scenario.output = std::string("axis 0 0\naxis 0 ") +
                              (HasQuirk(Quirk::ScalesAxesToHalfUnits) ? "5881" : "6080") + "\naxis 0 0\n";
        }
        EXPECT_EQ(FailureText(RunScenario(scenario, ScenarioDriver::Dummy)), "");
    }
}

}  // namespace
