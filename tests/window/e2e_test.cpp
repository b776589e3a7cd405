#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "png_writer.h"
#include "scenario_file.h"
#include "testkit.h"
#include "vpad_words.h"
#include "x_capture.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* WINDOW_CLASS = "padwatch";
constexpr const char* OTHER_WINDOW_CLASS = "XLogo";
constexpr int WINDOW_TIMEOUT_MS = 15000;
constexpr double LINE_TIMEOUT_S = 15;
constexpr double EXIT_TIMEOUT_S = 20;
constexpr double RUN_TIMEOUT_S = 90;
// After a sync the frame is drawn; SDL may present it only at the next display refresh.
constexpr int LOOK_SETTLE_MS = 60;
constexpr int LOOK_TIMEOUT_MS = 3000;
constexpr int LOOK_RETRY_MS = 30;
// Lets SDL read the focus change before the next pad event is played.
constexpr int FOCUS_SETTLE_MS = 300;

std::vector<std::string> ScenarioFiles()
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(E2E_SCENARIO_DIR)) {
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string TestName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = fs::path(info.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                    '_');
    return name;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// "up b2 b4" or "bare" into the flags the expected picture is composed from.
bool ParseMarks(const std::string& text, ViewFlags& flags, std::string& error)
{
    static const char* const directionNames[] = {"up", "right", "down", "left"};
    flags = ViewFlags{};
    for (const std::string& word : VpadWords(text)) {
        if (word == "bare")
            continue;
        bool known = false;
        for (int dir = 0; dir < 4; ++dir) {
            if (word == directionNames[dir]) {
                flags.direction[dir] = true;
                known = true;
            }
        }
        if (word.size() == 2 && word[0] == 'b' && word[1] >= '0' && word[1] <= '5') {
            flags.button[word[1] - '0'] = true;
            known = true;
        }
        if (!known) {
            error = "unknown mark '" + word + "'";
            return false;
        }
    }
    return true;
}

// Differing pixels in red over a dimmed copy of the expected picture.
RgbaPicture DifferencePicture(const RgbaPicture& actual, const RgbaPicture& expected)
{
    RgbaPicture picture = expected;
    for (std::size_t at = 0; at < picture.pixels.size(); at += 4) {
        const bool same = at + 2 < actual.pixels.size() && actual.pixels[at] == expected.pixels[at] &&
                          actual.pixels[at + 1] == expected.pixels[at + 1] &&
                          actual.pixels[at + 2] == expected.pixels[at + 2];
        for (int c = 0; c < 3; ++c)
            picture.pixels[at + c] = static_cast<std::uint8_t>(same ? expected.pixels[at + c] / 3 : (c == 0 ? 255 : 0));
        picture.pixels[at + 3] = 255;
    }
    return picture;
}

std::string SaveFailurePictures(const std::string& stem, const RgbaPicture& actual, const RgbaPicture& expected)
{
    const fs::path folder = E2E_FAILURE_DIR;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string base = (folder / stem).string();
    WritePng(base + "-window.png", actual);
    WritePng(base + "-expected.png", expected);
    if (actual.width == expected.width && actual.height == expected.height)
        WritePng(base + "-difference.png", DifferencePicture(actual, expected));
    return base + "-{window,expected,difference}.png";
}

class WholeProgram : public testing::TestWithParam<std::string> {
protected:
    void TearDown() override
    {
        StopXClient(otherWindowPid);
        StopXServer(server);
    }

    XServer server;
    pid_t otherWindowPid = -1;
};

// The steps of one scenario against the running program; false (with a failure recorded) stops them.
struct RunContext {
    const Scenario& scenario;
    RunningProgram& running;
    const std::string& display;
    std::string window;     // the program's window, found on first need
    pid_t* otherWindowPid;
    int lookCount = 0;
};

bool ProgramWindow(RunContext& context)
{
    if (context.window.empty())
        context.window = FindWindowByClass(context.display, WINDOW_CLASS, WINDOW_TIMEOUT_MS);
    EXPECT_FALSE(context.window.empty()) << "the program's window never appeared";
    return !context.window.empty();
}

bool GiveFocus(RunContext& context, const std::string& window)
{
    const ToolResult focused = RunXTool(context.display, {"xdotool", "windowfocus", "--sync", window});
    EXPECT_EQ(focused.status, 0) << "xdotool windowfocus: " << focused.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(FOCUS_SETTLE_MS));
    return focused.status == 0;
}

// The display surface itself, as the preload reads it: what the window was drawn from (classic
// SDL 1.2 gives a 32-bit one here, sdl12-compat a 24-bit one).
bool SurfaceShows(RunContext& context, const std::string& marks, const RgbaPicture& expected)
{
    const std::string stem = context.scenario.name + "-look" + std::to_string(context.lookCount) + "-surface";
    const std::string path = context.running.scratchDir + "/" + stem + ".png";
    RgbaPicture surface;
    if (!SendCommand(context.running, "snap " + path) || !Sync(context.running, LINE_TIMEOUT_S) ||
        !ReadPicture(path, surface)) {
        ADD_FAILURE() << "look " << marks << ": no snapshot of the display surface";
        return false;
    }
    const PictureDiff diff = ComparePictures(expected, surface);
    if (diff.count == 0)
        return true;
    const std::string saved = SaveFailurePictures(stem, surface, expected);
    ADD_FAILURE() << "look " << marks << ": the display surface differs from the expected picture: "
                  << DescribeDiff(expected, surface, diff) << "; saved " << saved;
    return false;
}

// Bits per pixel of the display surface, from the preload's trace; 0 when it has none.
int SurfaceDepth(RunContext& context)
{
    if (!Sync(context.running, LINE_TIMEOUT_S))
        return 0;
    for (const std::string& line : Lines(ReadFile(context.running.tracePath))) {
        const std::vector<std::string> words = VpadWords(line);
        if (words.size() >= 5 && words[0] == "mode")
            return std::stoi(words[4]);
    }
    return 0;
}

bool Look(RunContext& context, const std::string& marks)
{
    ViewFlags flags;
    std::string error;
    if (!ParseMarks(marks, flags, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    RgbaPicture expected;
    if (!ComposeExpectedView(flags, expected)) {
        ADD_FAILURE() << "can't compose the expected view from " << PictureDataDir();
        return false;
    }
    if (!ProgramWindow(context))
        return false;
    ++context.lookCount;

    // The frame is drawn by now; give SDL's presentation a moment, then allow it a little longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_SETTLE_MS));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOK_TIMEOUT_MS);
    RgbaPicture actual;
    PictureDiff diff;
    for (;;) {
        if (!CaptureWindow(context.display, context.window, actual, error)) {
            ADD_FAILURE() << "look " << marks << ": " << error;
            return false;
        }
        diff = ComparePictures(expected, actual);
        if (diff.count == 0)
            return SurfaceShows(context, marks, expected);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_RETRY_MS));
    }
    const std::string saved =
        SaveFailurePictures(context.scenario.name + "-look" + std::to_string(context.lookCount), actual, expected);
    ADD_FAILURE() << "look " << marks << ": the window differs from the expected picture: "
                  << DescribeDiff(expected, actual, diff) << "; saved " << saved;
    return false;
}

bool RunStep(RunContext& context, const ScenarioStep& step)
{
    if (step.verb == "wait") {
        const bool seen = WaitForLine(context.running, step.text, LINE_TIMEOUT_S);
        EXPECT_TRUE(seen) << "never wrote \"" << step.text << "\"; standard error so far:\n"
                          << context.running.err;
        return seen;
    }
    if (step.verb == "send") {
        // Commands joined by ';' go in one write, so the same frame pause plays them all.
        std::string lines;
        bool quits = false;
        std::istringstream in(step.text);
        for (std::string command; std::getline(in, command, ';');) {
            const std::vector<std::string> words = VpadWords(command);
            quits = quits || (!words.empty() && words[0] == "quit");
            lines += (lines.empty() ? "" : "\n") + command;
        }
        // After a quit the program ends by itself; there is no frame left to wait for.
        const bool sent = SendCommand(context.running, lines) && (quits || Sync(context.running, LINE_TIMEOUT_S));
        EXPECT_TRUE(sent) << "pad command \"" << step.text << "\" was not played";
        return sent;
    }
    if (step.verb == "keys") {
        if (!ProgramWindow(context) || !GiveFocus(context, context.window))
            return false;
        std::vector<std::string> argv = {"xdotool", "key"};
        for (const std::string& key : VpadWords(step.text))
            argv.push_back(key);
        const ToolResult typed = RunXTool(context.display, argv);
        EXPECT_EQ(typed.status, 0) << "xdotool key " << step.text << ": " << typed.err;
        return typed.status == 0;
    }
    if (step.verb == "focus-away") {
        if (!ProgramWindow(context))
            return false;
        // In the far corner, clear of the program's window wherever the library puts it (classic
        // SDL 1.2 at the top left): the capture reads covered parts as black (no backing store).
        if (*context.otherWindowPid <= 0)
            *context.otherWindowPid = StartXClient(context.display, {"xlogo", "-geometry", "100x100-0-0"});
        const std::string other = FindWindowByClass(context.display, OTHER_WINDOW_CLASS, WINDOW_TIMEOUT_MS);
        if (other.empty()) {
            ADD_FAILURE() << "the other window never appeared";
            return false;
        }
        if (!GiveFocus(context, other))
            return false;
        const ToolResult focus = RunXTool(context.display, {"xdotool", "getwindowfocus"});
        EXPECT_EQ(focus.out, other + "\n") << "the focus did not move away from the program's window";
        return focus.out == other + "\n";
    }
    if (step.verb == "look")
        return Look(context, step.text);
    if (step.verb == "surface") {
        const int depth = SurfaceDepth(context);
        EXPECT_EQ(std::to_string(depth), step.text) << "bits per pixel of the display surface";
        return std::to_string(depth) == step.text;
    }
    if (step.verb == "close")
        return true;   // handled by the caller, which collects the result
    ADD_FAILURE() << "unknown step " << step.verb;
    return false;
}

TEST_P(WholeProgram, Scenario)
{
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ReadScenario(GetParam(), SdlRuntimeName(CurrentSdlRuntime()), scenario, error)) << error;
    if (E2E_SANITIZED && scenario.launcher)
        GTEST_SKIP() << "the sanitized preload can't load into the launcher's shell";
    ASSERT_TRUE(StartXServer(server, error)) << error;

    RunSpec setup;
    for (const std::string& line : scenario.padScript)
        setup.scenario += line + "\n";
    setup.headless = false;
    setup.trace = true;
    setup.timeoutSeconds = RUN_TIMEOUT_S;
    setup.env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display}};
    setup.preload = scenario.preload;
    setup.control = scenario.preload;
    for (const std::string& setting : scenario.setEnv) {
        const std::size_t equals = setting.find('=');
        setup.env.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    setup.unset = scenario.unsetEnv;
    // Slow unwinding on malloc deadlocks inside Mesa's JIT (libgcc's unwinder lock), and the x11
    // stack's own leaks are not the program's; the headless suites check its leaks.
    if (E2E_SANITIZED)
        setup.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0:fast_unwind_on_malloc=1");
    ScratchDir scratch;
    if (scenario.launcher) {
        ASSERT_TRUE(scenario.leftOut.empty()) << "the launcher always runs from the source pictures";
        setup.executable = E2E_LAUNCHER;
    } else {
        WorkDirSpec work;
        work.omit = scenario.leftOut;
        setup.workDir = MakeWorkDir(scratch.path, work);
        ASSERT_FALSE(setup.workDir.empty()) << "can't make the working folder";
    }
    if (!scenario.closedStreams.empty()) {
        // A shell closes them and becomes the program, as `padwatch 2>&-` does.
        const std::string program = setup.executable.empty() ? PadwatchExecutable() : setup.executable;
        std::string script = "#!/bin/sh\nexec " + ShellQuoted(program);
        for (const int stream : scenario.closedStreams)
            script += " " + std::to_string(stream) + (stream == 0 ? "<&-" : ">&-");
        setup.executable = scratch.path + "/closed-streams.sh";
        ASSERT_TRUE(WriteFile(setup.executable, script + "\n"));
        fs::permissions(setup.executable, fs::perms::owner_all);
    }

    RunningProgram running;
    ASSERT_TRUE(StartProgram(setup, running)) << running.result.problem;

    RunContext context{scenario, running, server.display, "", &otherWindowPid};
    bool ending = false;   // closed, or a step failed: either way the run is ended
    for (const ScenarioStep& step : scenario.steps) {
        if (!RunStep(context, step) || step.verb == "close") {
            ending = true;
            break;
        }
    }
    const RunResult result = ending ? Terminate(running, EXIT_TIMEOUT_S) : WaitForExit(running, EXIT_TIMEOUT_S);

    EXPECT_EQ(result.err, Joined(scenario.transcript)) << "standard error (- written, + expected)";
    EXPECT_FALSE(result.timedOut) << "the program did not end";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, scenario.exitStatus);
    EXPECT_EQ(result.out, "") << "standard output";
    EXPECT_EQ(result.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Run, WholeProgram, testing::ValuesIn(ScenarioFiles()), TestName);

}  // namespace
