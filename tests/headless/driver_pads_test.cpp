// What SDL's own Linux drivers make of pads plugged and unplugged while the program runs, and of
// sticks that rest off centre, on the SDL 1.2 this runs on. Where the two libraries differ, each
// case states both outcomes.
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "program_helpers.h"

namespace {

constexpr int KEY_0 = 48;

const std::string XBOX0_COMPAT = OpenedLines(0, "Xbox 360 Controller", 6, 11, 0);
const std::string XBOX0_CLASSIC = OpenedLines(0, "Microsoft X-Box 360 pad", 6, 11, 0);
const std::string GENERIC1_COMPAT = OpenedLines(1, "DragonRise Inc. Generic USB Joystick", 4, 12, 0);
const std::string GENERIC1_CLASSIC = OpenedLines(1, "DragonRise Inc.   Generic   USB  Joystick  ", 4, 12, 0);

const std::string& OnRuntime(const std::string& compat, const std::string& classic)
{
    return OnClassicSdl() ? classic : compat;
}

// The snap against the window for this runtime's flags.
void ExpectSnapShows(const std::string& path, const ViewFlags& compat, const ViewFlags& classic)
{
    const RgbaPicture snap = LoadSnap(path);
    const RgbaPicture expected = ExpectedView(OnClassicSdl() ? classic : compat);
    const PictureDiff diff = ComparePictures(expected, snap);
    EXPECT_EQ(diff.count, 0) << DescribeDiff(expected, snap, diff);
}

std::string At(int frame, const std::string& command)
{
    return "at " + std::to_string(frame) + " " + command + "\n";
}

// ---- Unplugging while running ----

struct UnplugCase {
    const char* name;
    std::string scenario;   // after the two pads' lines
    std::string compat;     // the report after the start-up lines
    std::string classic;
    ViewFlags compatView;   // the last snap
    ViewFlags classicView;
};

ViewFlags Button0()
{
    return WithButton(0);
}

const UnplugCase UNPLUG_CASES[] = {
    // A held button, then the monitored pad goes.
    {"MonitoredPadWithHeldButton",
     At(5, "evkey 0 BTN_A 1") + At(8, "unplug 0") + At(14, "snap @/last.png") + At(16, "quit"),
     ButtonLine(0, 0, true) + ButtonLine(0, 0, false), ButtonLine(0, 0, true), {}, Button0()},
    // Then its digit. Classic SDL 1.2 can't open the index any more, so the fall-back to it fails
    // as well and nothing is monitored; sdl12-compat keeps the pad in its list and "opens" it
    // again, dead. The other pad's digit opens that one on both.
    {"DigitOfTheUnpluggedPad",
     At(5, "evkey 0 BTN_A 1") + At(8, "unplug 0") + At(12, "key 48") + At(16, "key 49") +
         At(20, "evkey 1 BTN_TRIGGER 1") + At(24, "snap @/last.png") + At(26, "quit"),
     ButtonLine(0, 0, true) + ButtonLine(0, 0, false) + XBOX0_COMPAT + GENERIC1_COMPAT + ButtonLine(1, 0, true),
     ButtonLine(0, 0, true) + FailureLine(0) + FailureLine(0) + GENERIC1_CLASSIC + ButtonLine(1, 0, true),
     Button0(), Button0()},
    // Another pad goes: nothing shows. Its digit then fails on classic SDL 1.2, which opens the
    // monitored pad again; sdl12-compat opens the gone pad, so the monitored one's press is lost.
    {"AnotherPad",
     At(5, "unplug 1") + At(9, "key 49") + At(13, "evkey 0 BTN_B 1") + At(17, "snap @/last.png") + At(19, "quit"),
     GENERIC1_COMPAT, FailureLine(1) + XBOX0_CLASSIC + ButtonLine(0, 1, true), {}, WithButton(1)},
};

void PrintTo(const UnplugCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class DriverUnplug : public testing::TestWithParam<UnplugCase> {};

TEST_P(DriverUnplug, ReportAndWindow)
{
    const UnplugCase& c = GetParam();
    ScratchDir scratch;
    const RunResult result = RunScenario("profile xbox360\nprofile generic-usb\n" + Replaced(c.scenario, "@", scratch.path),
                                         scratch.path);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    const std::string start = CountLine(2) + OnRuntime(XBOX0_COMPAT, XBOX0_CLASSIC);
    const std::string expected = start + OnRuntime(c.compat, c.classic);
    EXPECT_EQ(result.err, expected) << FirstDifference(expected, result.err);
    ExpectSnapShows(scratch.path + "/last.png", c.compatView, c.classicView);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverUnplug, testing::ValuesIn(UNPLUG_CASES),
                         [](const testing::TestParamInfo<UnplugCase>& info) { return info.param.name; });

// CPU time (user + system, in clock ticks) the process has used.
long CpuTicks(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = -1, stime = -1;
    for (int n = 3; fields >> field; ++n) {   // field 3 is the state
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

// With the monitored pad gone the loop neither spins on the dead descriptor nor stalls: it uses
// no more of a core than with the pad plugged, answers every frame, and ends normally.
TEST(DriverUnplug, NoSpinNoHangWhileUnplugged)
{
    constexpr double MEASURE_S = 2.0;
    constexpr double MARGIN = 0.05;   // of one core, for scheduling noise
    RunSpec setup;
    setup.scenario = "profile xbox360\n";
    setup.timeoutSeconds = 60;
    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;
    ASSERT_TRUE(WaitForLine(running, "Number of Balls: 0"));
    ASSERT_TRUE(Sync(running));
    const double plugged = CpuShare(running, MEASURE_S);
    ASSERT_TRUE(SendCommand(running, "unplug 0"));
    ASSERT_TRUE(Sync(running)) << "no frame after the unplug";
    const double unplugged = CpuShare(running, MEASURE_S);
    ASSERT_TRUE(Sync(running)) << "no frame after " << MEASURE_S << " s unplugged";
    // Its digit: nothing open on classic SDL 1.2, the dead pad open again on sdl12-compat.
    ASSERT_TRUE(SendCommand(running, "key " + std::to_string(KEY_0)));
    ASSERT_TRUE(Sync(running));
    const double reopened = CpuShare(running, MEASURE_S);
    ASSERT_TRUE(Sync(running)) << "no frame after " << MEASURE_S << " s with the digit pressed";
    const RunResult result = Terminate(running);
    EXPECT_EQ(result.exitStatus, 0) << result.err << result.problem;
    ASSERT_GE(plugged, 0);
    ASSERT_GE(unplugged, 0);
    ASSERT_GE(reopened, 0);
    std::printf("CPU, share of one core: plugged %.3f, unplugged %.3f, after its digit %.3f\n", plugged, unplugged,
                reopened);
    EXPECT_LE(unplugged, plugged + MARGIN) << "plugged " << plugged << ", unplugged " << unplugged;
    EXPECT_LE(reopened, plugged + MARGIN) << "plugged " << plugged << ", after the digit " << reopened;
    const std::string expected = CountLine(1) + OnRuntime(XBOX0_COMPAT, XBOX0_CLASSIC) +
                                 OnRuntime(XBOX0_COMPAT, FailureLine(0) + FailureLine(0));
    EXPECT_EQ(result.err, expected) << FirstDifference(expected, result.err);
}

// ---- A pad plugged after start ----

TEST(DriverHotplug, PadPluggedAfterStart)
{
    ScratchDir scratch;
    const RunResult result = RunScenario("profile xbox360\nlater profile generic-usb\n" + At(5, "plug 1") +
                                             At(10, "key 49") + At(14, "evkey 1 BTN_TRIGGER 1") +
                                             At(14, "evkey 0 BTN_A 1") + At(18, "quit"),
                                         scratch.path);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    // Both libraries count at start-up; the late pad never gets an index.
    const std::string expected = CountLine(1) + OnRuntime(XBOX0_COMPAT + FailureLine(1) + XBOX0_COMPAT,
                                                          XBOX0_CLASSIC + FailureLine(1) + XBOX0_CLASSIC) +
                                 ButtonLine(0, 0, true);
    EXPECT_EQ(result.err, expected) << FirstDifference(expected, result.err);
}

// ---- Devices beside a pad ----

// A DualSense comes with its touchpad and motion sensors as input devices of their own; neither
// driver takes them for joysticks.
TEST(DriverCount, TouchpadAndMotionSensorsAreNoJoysticks)
{
    ScratchDir scratch;
    const RunResult result = RunScenario("profile dualsense-touchpad\nprofile dualsense\nprofile dualsense-motion\n" +
                                             At(5, "key 49") + At(9, "quit"),
                                         scratch.path);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    const std::string pad = OpenedLines(0, "Sony Interactive Entertainment DualSense Wireless Controller", 6, 13, 0);
    const std::string expected = CountLine(1) + pad + FailureLine(1) + pad;
    EXPECT_EQ(result.err, expected) << FirstDifference(expected, result.err);
}

// ---- Sticks at rest and pushed, against the dead zone of 3200 ----

struct RestCase {
    const char* name;
    std::string scenario;   // pad 0's lines and moves; snap at frame 10
    std::vector<std::pair<std::string, std::string>> env;
    ViewFlags compat;
    ViewFlags classic;
};

ViewFlags Right()
{
    ViewFlags flags;
    flags.direction[1] = true;
    return flags;
}

ViewFlags Up()
{
    ViewFlags flags;
    flags.direction[0] = true;
    return flags;
}

const RestCase REST_CASES[] = {
    // 0..255 with the kernel's flat of 15: at rest inside it, from the start or moved there. (A
    // value held from the start shows on neither library, flat or not: classic SDL 1.2 reads no
    // start values, SDL2 holds them back until the axis moves more than a jitter.)
    {"Range255RestsAt128", "profile generic-usb\n", {}, {}, {}},
    {"Range255RestsAt142FromStart", "profile generic-usb\n" + At(0, "evabs 0 ABS_X 142"), {}, {}, {}},
    {"Range255MovedTo142", "profile generic-usb\n" + At(4, "evabs 0 ABS_X 142"), {}, {}, {}},
    {"Range255PushedTo160", "profile generic-usb\n" + At(4, "evabs 0 ABS_X 160"), {}, Right(), Right()},
    {"Range255PushedUpTo96", "profile generic-usb\n" + At(4, "evabs 0 ABS_Y 96"), {}, Up(), Up()},
    // The user's own setting brings SDL2's raw scaling back; classic SDL 1.2 has no such switch.
    {"Range255At142UserTurnsFlatOff", "profile generic-usb\n" + At(4, "evabs 0 ABS_X 142"),
     {{"SDL_LINUX_JOYSTICK_DEADZONES", "0"}}, Right(), {}},
    // 0..1023 with flat 63: resting 63 off centre.
    {"Range1023RestsAt575", "profile flight-stick\n" + At(4, "evabs 0 ABS_X 575"), {}, {}, {}},
    {"Range1023At575UserTurnsFlatOff", "profile flight-stick\n" + At(4, "evabs 0 ABS_X 575"),
     {{"SDL_LINUX_JOYSTICK_DEADZONES", "0"}}, Right(), {}},
    // A full-range stick: both drivers take the flat of 128 off the value and stretch the rest,
    // so 3300 reads just under the dead zone and 3500 beyond it.
    {"XboxRestsAt2500", "profile xbox360\n" + At(4, "evabs 0 ABS_X 2500"), {}, {}, {}},
    {"XboxPushedTo3300", "profile xbox360\n" + At(4, "evabs 0 ABS_X 3300"), {}, {}, {}},
    {"XboxPushedTo3500", "profile xbox360\n" + At(4, "evabs 0 ABS_X 3500"), {}, Right(), Right()},
};

void PrintTo(const RestCase& c, std::ostream* os)
{
    *os << c.name;
}

class DriverRest : public testing::TestWithParam<RestCase> {};

TEST_P(DriverRest, ArrowsAsTheDriverScales)
{
    const RestCase& c = GetParam();
    ScratchDir scratch;
    RunSpec setup;
    setup.scenario = c.scenario + At(10, "snap " + scratch.path + "/rest.png") + At(12, "quit");
    setup.scratchDir = scratch.path;
    setup.env = c.env;
    setup.timeoutSeconds = 20;
    const RunResult result = RunProgram(setup);
    ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
    ExpectSnapShows(scratch.path + "/rest.png", c.compat, c.classic);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRest, testing::ValuesIn(REST_CASES),
                         [](const testing::TestParamInfo<RestCase>& info) { return info.param.name; });

// The values behind those arrows, from a probe that prints SDL's axis events: a 0..255 stick
// (flat 15) moved from 128 to 142, to 160, and back.
TEST(DriverAxisValues, Range255WithAndWithoutTheFlat)
{
    for (const char* deadzones : {"1", "0"}) {
        SCOPED_TRACE(std::string("SDL_LINUX_JOYSTICK_DEADZONES=") + deadzones);
        RunSpec setup;
        setup.executable = AXIS_PROBE;
        setup.scenario = "profile generic-usb\n" + At(4, "evabs 0 ABS_X 142") + At(6, "evabs 0 ABS_X 160") +
                         At(8, "evabs 0 ABS_X 128") + At(10, "quit");
        // The probe has no focus under the dummy driver, and SDL2 drops focusless moves unless told.
        setup.env = {{"SDL_LINUX_JOYSTICK_DEADZONES", deadzones}, {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"}};
        const RunResult result = RunProgram(setup);
        ASSERT_EQ(result.exitStatus, 0) << result.err << result.problem;
        std::string expected;
        if (OnClassicSdl())
            expected = "axis 0 0\naxis 0 6080\naxis 0 0\n";   // it always honours the flat
        else if (deadzones[0] == '1')   // 142 reads 0 like the start: no event; then the start value first
            expected = "axis 0 0\naxis 0 5881\naxis 0 0\n";
        else
            expected = "axis 0 128\naxis 0 3726\naxis 0 8352\naxis 0 128\n";
        EXPECT_EQ(result.out, expected);
    }
}

}  // namespace
