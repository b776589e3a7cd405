/*
 * Plays one scenario against a freshly started program and collects everything that went otherwise
 * as a list of failure texts. A run goes from Setup, which turns the scenario into a RunSpec and
 * starts an X server where the driver needs one, through StartProgram and the steps in order, to
 * the end of the process and the checks of its output and timed snapshots. The state of a run
 * lives in one Play, which the helpers pass along; each records its trouble there through Fail and
 * returns false, and the first failed step ends the run. Under the dummy driver only the display
 * surface is compared, under x11 the window as well. Callers that want to steer the program
 * themselves use StartProgram, which prepares the same start but plays no steps.
 */
#include "scenario_run.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "png_writer.h"
#include "program_start.h"
#include "runtime_quirks.h"
#include "sanitized_build.h"
#include "vpad_words.h"
#include "x_capture.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

// The window classes FindWindowByClass is asked for: the program's own, and that of the xlogo
// client which takes the focus away.
constexpr const char* WINDOW_CLASS = "padwatch";
constexpr const char* OTHER_WINDOW_CLASS = "XLogo";
constexpr int WINDOW_TIMEOUT_MS = 15000;
// Width x height x depth, as Xvfb takes it. A view of 293 x 196 fits here, but three times that is
// 879 x 588, so scaled runs get the larger screen below.
constexpr const char* SCREEN = "640x480x24";
// Room for a window three times 293 x 196.
constexpr const char* SCALED_SCREEN = "1024x768x24";
// Allowed for each single wait or sync, not for the run as a whole, so a scenario of many slow
// steps can take far longer.
constexpr double LINE_TIMEOUT_S = 15;
// For a run that ends by itself this holds only while the scenario's timeoutSeconds is 0; ending a
// closed or failed run uses it regardless.
constexpr double EXIT_TIMEOUT_S = 20;
// After a sync the frame is drawn; SDL may present it only at the next display refresh.
constexpr int LOOK_SETTLE_MS = 60;
// Counted from after the settle pause, with a new capture about every LOOK_RETRY_MS until the
// picture matches.
constexpr int LOOK_TIMEOUT_MS = 3000;
constexpr int LOOK_RETRY_MS = 30;
// Lets SDL read the focus change before the next pad event is played.
constexpr int FOCUS_SETTLE_MS = 300;

// xdotool's key names and the SDL 1.2 key symbols the dummy driver's runs queue for them.
struct KeyName {
    const char* name;
    int symbol;
};
// The keypad digits and function keys are consecutive in SDL 1.2: KP_0 to KP_9 are 256 to 265 and
// F1 to F15 are 282 to 296, so KeySymbol works them out from these two.
constexpr int SDLK_KP0_SYMBOL = 256;
constexpr int SDLK_F1_SYMBOL = 282;
// Only the names KeySymbol can't work out from their spelling; it looks here last.
constexpr KeyName NAMED_KEYS[] = {
    {"Escape", 27},      {"Return", 13},     {"space", 32},        {"Tab", 9},
    {"KP_Decimal", 266}, {"KP_Divide", 267}, {"KP_Multiply", 268}, {"KP_Subtract", 269},
    {"KP_Add", 270},     {"KP_Enter", 271},  {"Shift_L", 304},
};

// Turns an xdotool key name into its SDL 1.2 symbol: "a" gives 97, its ASCII code, "KP_7" gives
// 256 + 7 = 263 and "F5" gives 282 + 5 - 1 = 286. Capital letters are not known. `symbol` counts
// only when the result is true: "F0" writes 281 to it and still returns false.
bool KeySymbol(const std::string& name, int& symbol)
{
    if (name.size() == 1 && ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'a' && name[0] <= 'z'))) {
        symbol = static_cast<unsigned char>(name[0]);
        return true;
    }
    if (name.size() == 4 && name.compare(0, 3, "KP_") == 0 && name[3] >= '0' && name[3] <= '9') {
        symbol = SDLK_KP0_SYMBOL + (name[3] - '0');
        return true;
    }
    if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int number = std::stoi(name.substr(1));
        symbol = SDLK_F1_SYMBOL + number - 1;
        return number >= 1 && number <= 15;
    }
    for (const KeyName& key : NAMED_KEYS) {
        if (name == key.name) {
            symbol = key.symbol;
            return true;
        }
    }
    return false;
}

// Wraps the text in single quotes, inside which a shell expands nothing. A single quote can't
// stand there itself, so it closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Ends each line with a line break, the last one too, so an empty list stands for no output at all
// and not for one empty line.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Differing pixels in red over a dimmed copy of the expected picture.
RgbaPicture DifferencePicture(const RgbaPicture& actual, const RgbaPicture& expected)
{
    RgbaPicture picture = expected;
    for (std::size_t at = 0; at < picture.pixels.size(); at += 4) {
        // Only red, green and blue count. A pixel past the end of `actual` counts as different,
        // which keeps the reads inside its buffer.
        const bool same = at + 2 < actual.pixels.size() && actual.pixels[at] == expected.pixels[at] &&
                          actual.pixels[at + 1] == expected.pixels[at + 1] &&
                          actual.pixels[at + 2] == expected.pixels[at + 2];
        for (int c = 0; c < 3; ++c)
            picture.pixels[at + c] = static_cast<std::uint8_t>(same ? expected.pixels[at + c] / 3 : (c == 0 ? 255 : 0));
        picture.pixels[at + 3] = 255;
    }
    return picture;
}

// Returns one shell-style pattern for the message, not a list of paths. The difference picture is
// written only for equal sizes, because it pairs pixels by their offset in the buffer.
std::string SaveFailurePictures(const std::string& stem, const RgbaPicture& actual, const RgbaPicture& expected)
{
    const fs::path folder = PADWATCH_FAILURE_DIR;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string base = (folder / stem).string();
    WritePng(base + "-window.png", actual);
    WritePng(base + "-expected.png", expected);
    // With different widths the same offset would mean another row and column in each picture.
    if (actual.width == expected.width && actual.height == expected.height)
        WritePng(base + "-difference.png", DifferencePicture(actual, expected));
    return base + "-{window,expected,difference}.png";
}

// One scenario being played; a step that fails records why and returns false, which ends the run.
struct Play {
    // A reference, so the scenario must outlive the Play. PlayScenario and StartProgram fill the
    // struct by position; a field added or moved here must be matched in both.
    const Scenario& scenario;
    ScenarioDriver driver;
    RunningProgram running;
    XServer server;
    std::string window;  // the program's window, found on first need (x11)
    // Stays -1 until the first focus-away step starts the other client; later ones reuse that
    // client.
    pid_t otherWindowPid = -1;
    // Numbers the looks in the names of saved pictures, so those of one run don't overwrite each
    // other.
    int lookCount = 0;
    std::vector<std::string> failures;
};

// The result is false every time, so that a check can be written as `return ok || Fail(play,
// why)`.
bool Fail(Play& play, const std::string& why)
{
    play.failures.push_back(why);
    return false;
}

// For a scenario called "axes", the second look under x11 gives "axes-x11-look2". The driver is in
// the name because the same scenario can be played under both and the failure pictures share one
// folder.
std::string Stem(const Play& play)
{
    return play.scenario.name + "-" + ScenarioDriverName(play.driver) + "-look" + std::to_string(play.lookCount);
}

// Keeps the window's id after the first success, so later steps don't search again. An empty id
// means not found yet, and the next call searches anew.
bool ProgramWindow(Play& play)
{
    if (play.window.empty())
        play.window = FindWindowByClass(play.server.display, WINDOW_CLASS, WINDOW_TIMEOUT_MS);
    return !play.window.empty() || Fail(play, "the program's window never appeared");
}

bool GiveFocus(Play& play, const std::string& window)
{
    const ToolResult focused = RunXTool(play.server.display, {"xdotool", "windowfocus", "--sync", window});
    if (focused.status != 0)
        return Fail(play, "xdotool windowfocus: " + focused.err);
    std::this_thread::sleep_for(std::chrono::milliseconds(FOCUS_SETTLE_MS));
    // Two whole frames after the change, so the loop has read the focus event however slow the
    // machine is: a pad event played before that would meet the old focus.
    for (int frame = 0; frame < 2; ++frame)
        if (!Sync(play.running, LINE_TIMEOUT_S))
            return Fail(play, "the program drew no frame after the focus moved");
    return true;
}

// Fails for a mark ParseMarks doesn't know as well as for pictures that can't be composed. The
// view is in surface pixels; WindowShows scales it itself.
bool ExpectedFor(Play& play, const std::string& marks, RgbaPicture& expected)
{
    ViewFlags flags;
    std::string error;
    if (!ParseMarks(marks, flags, error))
        return Fail(play, error);
    if (!ComposeExpectedView(flags, expected))
        return Fail(play, "can't compose the expected view from " + PictureDataDir());
    return true;
}

// The one place where a mismatch becomes a failure: it saves the pictures under `stem` and names
// them in the message. Equal pictures leave no files.
bool PictureMatches(Play& play, const std::string& what, const std::string& marks, const RgbaPicture& actual,
                    const RgbaPicture& expected, const std::string& stem)
{
    const PictureDiff diff = ComparePictures(expected, actual);
    if (diff.count == 0)
        return true;
    const std::string saved = SaveFailurePictures(stem, actual, expected);
    return Fail(play, "look " + marks + ": " + what + " differs from the expected picture: " +
                          DescribeDiff(expected, actual, diff) + "; saved " + saved);
}

// The display surface itself, as the preload reads it: what the window was drawn from.
bool SurfaceShows(Play& play, const std::string& marks, const RgbaPicture& expected)
{
    const std::string stem = Stem(play) + "-surface";
    const std::string path = play.running.scratchDir + "/" + stem + ".png";
    RgbaPicture surface;
    // The sync stands between the command and the read: the snapshot is taken by the program at a
    // frame, so the file can't be expected before that frame has passed.
    if (!SendCommand(play.running, "snap " + path) || !Sync(play.running, LINE_TIMEOUT_S) ||
        !ReadPicture(path, surface))
        return Fail(play, "look " + marks + ": no snapshot of the display surface");
    return PictureMatches(play, "the display surface", marks, surface, expected, stem);
}

// Polls the window until it matches or the time is up. A wrong picture is tried again, since the
// new frame may not be on the screen yet, while a capture that fails ends the look at once.
bool WindowShows(Play& play, const std::string& marks, const RgbaPicture& surfaceView)
{
    const RgbaPicture expected = ScaleView(surfaceView, play.scenario.windowScale);
    // The frame is drawn by now; give SDL's presentation a moment, then allow it a little longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_SETTLE_MS));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOK_TIMEOUT_MS);
    RgbaPicture actual;
    for (;;) {
        std::string error;
        if (!CaptureWindow(play.server.display, play.window, actual, error))
            return Fail(play, "look " + marks + ": " + error);
        // Compared before the clock is read, so there is at least one capture however late it is.
        // The last one stays in `actual` for the report below.
        if (ComparePictures(expected, actual).count == 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_RETRY_MS));
    }
    return PictureMatches(play, "the window", marks, actual, expected, Stem(play));
}

// Marks that can't be read fail before the look is counted. Under x11 the window is checked first
// and a mismatch there skips the surface, so a failure of the surface alone means that the window
// was right.
bool Look(Play& play, const std::string& marks)
{
    RgbaPicture expected;
    if (!ExpectedFor(play, marks, expected))
        return false;
    ++play.lookCount;
    if (play.driver == ScenarioDriver::X11 && !(ProgramWindow(play) && WindowShows(play, marks, expected)))
        return false;
    return SurfaceShows(play, marks, expected);
}

// Bits per pixel of the display surface, from the preload's trace; 0 when it has none.
int SurfaceDepth(Play& play)
{
    // The sync lets the program get through a frame before its trace is read. A program that no
    // longer answers also gives 0, which the surface step then reports as the depth.
    if (!Sync(play.running, LINE_TIMEOUT_S))
        return 0;
    // The first mode record decides; later ones are not looked at.
    for (const TraceRecord& record : ParseTrace(ReadFile(play.running.tracePath)))
        if (record.kind == TraceKind::Mode)
            return record.value;
    return 0;
}

// Under the dummy driver there is no window to type into, so the preload is told each key's
// symbol, with a sync after each one. Under x11 the window gets the focus first, then a single
// xdotool call types all the keys in order.
bool TypeKeys(Play& play, const std::string& keys)
{
    if (play.driver == ScenarioDriver::Dummy) {
        for (const std::string& key : VpadWords(keys)) {
            int symbol = 0;
            if (!KeySymbol(key, symbol))
                return Fail(play, "no SDL key symbol for '" + key + "'");
            if (!SendCommand(play.running, "key " + std::to_string(symbol)) || !Sync(play.running, LINE_TIMEOUT_S))
                return Fail(play, "key " + key + " was not played");
        }
        return true;
    }
    if (!ProgramWindow(play) || !GiveFocus(play, play.window))
        return false;
    std::vector<std::string> argv = {"xdotool", "key"};
    for (const std::string& key : VpadWords(keys))
        argv.push_back(key);
    const ToolResult typed = RunXTool(play.server.display, argv);
    return typed.status == 0 || Fail(play, "xdotool key " + keys + ": " + typed.err);
}

bool FocusAway(Play& play)
{
    // The program's window has to exist before the focus can be moved away from it.
    if (!ProgramWindow(play))
        return false;
    // In the far corner, clear of the program's window wherever the library puts it (classic
    // SDL 1.2 at the top left): the capture reads covered parts as black (no backing store).
    if (play.otherWindowPid <= 0)
        play.otherWindowPid = StartXClient(play.server.display, {"xlogo", "-geometry", "100x100-0-0"});
    const std::string other = FindWindowByClass(play.server.display, OTHER_WINDOW_CLASS, WINDOW_TIMEOUT_MS);
    if (other.empty())
        return Fail(play, "the other window never appeared");
    if (!GiveFocus(play, other))
        return false;
    // Asks the server instead of relying on the move having worked. The ids are compared as text,
    // xdotool's line break included.
    const ToolResult focus = RunXTool(play.server.display, {"xdotool", "getwindowfocus"});
    return focus.out == other + "\n" || Fail(play, "the focus did not move away from the program's window");
}

// Splits the text at ';' and sends the parts as lines: "a;b" goes out as "a" and "b" in one write.
// Commands that need separate frames belong in separate send steps.
bool Send(Play& play, const std::string& text)
{
    // Commands joined by ';' go in one write, so the same frame pause plays them all.
    std::string lines;
    bool quits = false;
    std::istringstream in(text);
    for (std::string command; std::getline(in, command, ';');) {
        const std::vector<std::string> words = VpadWords(command);
        // Only the first word of a command counts, and a quit anywhere in the group drops the wait
        // for all of it.
        quits = quits || (!words.empty() && words[0] == "quit");
        lines += (lines.empty() ? "" : "\n") + command;
    }
    // After a quit the program ends by itself; there is no frame left to wait for.
    const bool sent = SendCommand(play.running, lines) && (quits || Sync(play.running, LINE_TIMEOUT_S));
    return sent || Fail(play, "pad command \"" + text + "\" was not played");
}

// Plays one step by its verb. A verb that isn't known is a failure and not skipped, so a misspelt
// step can't pass unnoticed.
bool RunStep(Play& play, const ScenarioStep& step)
{
    if (step.verb == "wait") {
        return WaitForLine(play.running, step.text, LINE_TIMEOUT_S) ||
               Fail(play, "never wrote \"" + step.text + "\"; standard error so far:\n" + play.running.err);
    }
    if (step.verb == "send")
        return Send(play, step.text);
    if (step.verb == "keys")
        return TypeKeys(play, step.text);
    if (step.verb == "focus-away")
        return FocusAway(play);
    if (step.verb == "look")
        return Look(play, step.text);
    if (step.verb == "surface") {
        // Compared as text, so the step must give the plain number, such as 24.
        const std::string depth = std::to_string(SurfaceDepth(play));
        return depth == step.text ||
               Fail(play, "the display surface has " + depth + " bits per pixel, not " + step.text);
    }
    // Nothing to do here: PlayScenario sees the verb after this returns and ends the program
    // itself.
    if (step.verb == "close")
        return true;
    if (step.verb == "close-window") {
        return (ProgramWindow(play) && AskWindowToClose(play.server.display, play.window)) ||
               Fail(play, "the window could not be asked to close");
    }
    // A "call" without an action falls through to the unknown step below.
    if (step.verb == "call" && step.action) {
        std::string why;
        return step.action(play.running, why) || Fail(play, (step.text.empty() ? "a step" : step.text) + ": " + why);
    }
    return Fail(play, "unknown step " + step.verb);
}

// The pad script, with a snapshot in the frame of each timed look.
std::string PadScript(const Scenario& scenario, const std::string& scratchDir)
{
    std::string script;
    for (const std::string& line : scenario.padScript)
        script += line + "\n";
    // Files are named by the look's place in the list, not by its frame, so two looks at one frame
    // keep apart: the first look, at frame 30, gives "at 30 snap <scratch>/timed-0.png".
    // CheckTimedLooks builds the same names and must change along with this.
    for (std::size_t look = 0; look < scenario.timedLooks.size(); ++look) {
        script += "at " + std::to_string(scenario.timedLooks[look].frame) + " snap " + scratchDir + "/timed-" +
                  std::to_string(look) + ".png\n";
    }
    return script;
}

// Fills `setup` for StartProgram and, under x11, brings up the server the program will connect to.
// Each failure goes through Fail, so after a false result `play.failures` is not empty;
// StartProgram relies on that when it takes the last one. The server may be running even then, and
// stopping it is left to the caller.
bool Setup(Play& play, const std::string& scratchDir, RunSpec& setup)
{
    const Scenario& scenario = play.scenario;
    setup.scenario = PadScript(scenario, scratchDir);
    setup.scratchDir = scratchDir;
    setup.trace = true;
    setup.preload = scenario.preload;
    // The commands are read by the preloaded library; without it nobody would be at the other end
    // of the FIFO.
    setup.control = scenario.preload;
    setup.errChannel = scenario.errChannel;
    setup.executable = scenario.executable;
    if (play.driver == ScenarioDriver::X11) {
        std::string error;
        // XGetImage reads only a window that lies wholly on the screen.
        const char* screen = scenario.windowScale > 1 ? SCALED_SCREEN : SCREEN;
        if (!StartXServer(play.server, error, screen, scenario.xServerOptions)) {
            std::fprintf(stderr, "Xvfb refused once (%s); trying again\n", error.c_str());
            if (!StartXServer(play.server, error, screen, scenario.xServerOptions))
                return Fail(play, error);
        }
        // Set before the program starts, because Xlib reads RESOURCE_MANAGER when a client opens
        // its connection. "8s" has xprop store the value as a string of 8-bit characters.
        if (!scenario.xResources.empty()) {
            const ToolResult loaded = RunXTool(play.server.display, {"xprop", "-root", "-f", "RESOURCE_MANAGER", "8s",
                                                                     "-set", "RESOURCE_MANAGER", scenario.xResources});
            if (loaded.status != 0)
                return Fail(play, "xprop could not set the X resources: " + loaded.err);
        }
        setup.headless = false;
        // This replaces the whole list, so it has to come before anything is appended to it.
        setup.env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", play.server.display}};
        // Slow unwinding on malloc deadlocks inside Mesa's JIT (libgcc's unwinder lock), and the x11
        // stack's own leaks are not the program's; the dummy runs check its leaks.
        if (SANITIZED_BUILD)
            setup.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0:fast_unwind_on_malloc=1");
    }
    // Added after the driver's own settings: StartProgram lets the later of two pairs of one name
    // win, so a scenario can override even SDL_VIDEODRIVER or ASAN_OPTIONS.
    for (const std::string& setting : scenario.setEnv) {
        // Split at the first '=', so a value may hold more of them: "A=b=c" sets A to "b=c".
        const std::size_t equals = setting.find('=');
        setup.env.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    setup.unset = scenario.unsetEnv;
    if (scenario.launcher) {
        // The launcher gets no working folder from here, so these settings would have no effect;
        // refusing them keeps a scenario from passing without having tested what it says.
        if (!scenario.leftOut.empty() || !scenario.replaced.empty() || !scenario.executable.empty())
            return Fail(play, "the launcher always runs from the source pictures");
        setup.executable = PADWATCH_LAUNCHER;
    } else {
        setup.workDir = MakeWorkDir(scratchDir, scenario.leftOut, scenario.replaced);
        if (setup.workDir.empty())
            return Fail(play, "can't make the working folder");
    }
    if (!scenario.closedStreams.empty()) {
        // A shell closes them and becomes the program, as `padwatch 2>&-` does.
        const std::string program = setup.executable.empty() ? PadwatchExecutable() : setup.executable;
        // With exec the program takes over the shell's process, so signals reach it directly and
        // its exit status is the one collected. For closed streams 0 and 2 the line ends in " 0<&-
        // 2>&-".
        std::string script = "#!/bin/sh\nexec " + ShellQuoted(program);
        for (const int stream : scenario.closedStreams)
            script += " " + std::to_string(stream) + (stream == 0 ? "<&-" : ">&-");
        setup.executable = scratchDir + "/closed-streams.sh";
        if (!WriteFile(setup.executable, script + "\n") || chmod(setup.executable.c_str(), 0700) != 0)
            return Fail(play, "can't write " + setup.executable);
    }
    return true;
}

// Makes all its checks instead of stopping at the first, so one run shows everything that is off.
// Both streams must match whole, to the last line break. It serves runs ended by Terminate too, so
// their expected exit status is that of a terminated program.
void CheckEnd(Play& play, const RunResult& result)
{
    const std::string expected = Joined(play.scenario.transcript);
    if (result.err != expected)
        Fail(play, "standard error differs: " + FirstDifference(expected, result.err) + "\nwritten:\n" + result.err);
    if (result.timedOut)
        Fail(play, "the program did not end");
    // A process ended by a signal has no exit status of its own, so only one of the two is
    // checked.
    if (result.signal != 0)
        Fail(play, "ended by signal " + std::to_string(result.signal));
    else if (result.exitStatus != play.scenario.exitStatus)
        Fail(play,
             "exit status " + std::to_string(result.exitStatus) + ", not " + std::to_string(play.scenario.exitStatus));
    if (result.out != play.scenario.output)
        Fail(play, "standard output differs: " + FirstDifference(play.scenario.output, result.out));
    if (!result.problem.empty())
        Fail(play, result.problem);
}

// Adds exactly one picture to the outcome for each timed look, an empty one where the snapshot is
// missing, so a caller can use the same index in both lists. A look that isn't compared still
// fails when its snapshot is missing.
void CheckTimedLooks(Play& play, const std::string& scratchDir, ScenarioOutcome& outcome)
{
    for (std::size_t look = 0; look < play.scenario.timedLooks.size(); ++look) {
        const TimedLook& timed = play.scenario.timedLooks[look];
        RgbaPicture snap;
        if (!ReadPicture(scratchDir + "/timed-" + std::to_string(look) + ".png", snap)) {
            Fail(play, "at " + std::to_string(timed.frame) + " look " + timed.marks + ": no snapshot taken");
            outcome.timedLooks.emplace_back();
            continue;
        }
        RgbaPicture expected;
        // The results need no handling here, since ExpectedFor and PictureMatches have already
        // recorded what failed.
        if (timed.compared && ExpectedFor(play, timed.marks, expected)) {
            ++play.lookCount;
            PictureMatches(play, "the display surface at frame " + std::to_string(timed.frame), timed.marks, snap,
                           expected, Stem(play));
        }
        outcome.timedLooks.push_back(snap);
    }
}

}  // namespace

const char* ScenarioDriverName(ScenarioDriver driver)
{
    return driver == ScenarioDriver::X11 ? "x11" : "dummy";
}

// Says whether the driver can play the scenario at all; `why` is written only when it can't. The
// sanitized launcher is ruled out first because that holds for both drivers, and after it x11
// takes everything.
bool ScenarioRunsUnder(const Scenario& scenario, ScenarioDriver driver, std::string& why)
{
    if (scenario.launcher && SANITIZED_BUILD) {
        why = "the sanitized preload can't load into the launcher's shell";
        return false;
    }
    if (driver == ScenarioDriver::X11)
        return true;
    if (scenario.launcher) {
        why = "the launcher is started as the desktop starts it, with a display";
        return false;
    }
    for (const ScenarioStep& step : scenario.steps) {
        if (step.verb == "focus-away" || step.verb == "close-window") {
            why = "moving the focus or closing the window needs a window manager's display";
            return false;
        }
    }
    return true;
}

namespace {

// Must be the program's message to the letter: XRefusedTheProgram compares the whole of standard
// error with it.
constexpr char INIT_FAILURE_LINE[] = "Can't init SDL!";

// One complete attempt with its own scratch folder, server and program, so it can be repeated from
// nothing. Whatever happens after Setup begins, control reaches the two stops at the end; an early
// return added in between would leave the X server running.
ScenarioOutcome PlayScenario(const Scenario& scenario, ScenarioDriver driver)
{
    ScenarioOutcome outcome;
    Play play{scenario, driver, {}, {}, "", -1, 0, {}};
    std::string why;
    if (!ScenarioRunsUnder(scenario, driver, why)) {
        outcome.failures.push_back("can't run under " + std::string(ScenarioDriverName(driver)) + ": " + why);
        return outcome;
    }
    ScratchDir scratch;
    RunSpec setup;
    if (Setup(play, scratch.path, setup)) {
        if (StartProgram(setup, play.running)) {
            bool ending = false;  // closed, or a step failed: either way the run is ended
            for (const ScenarioStep& step : scenario.steps) {
                // A close step that succeeded also leaves the loop, so steps written after it are
                // not played.
                if (!RunStep(play, step) || step.verb == "close") {
                    ending = true;
                    break;
                }
            }
            // A run that ends by itself may take as long as the table allows it (valgrind, a flood).
            const double endWait = scenario.timeoutSeconds > 0 ? scenario.timeoutSeconds : EXIT_TIMEOUT_S;
            // Every started run is ended here, after a failed step too. The scenario's own timeout
            // applies only to a run that is left to end by itself.
            outcome.result = ending ? Terminate(play.running, EXIT_TIMEOUT_S) : WaitForExit(play.running, endWait);
            if (scenario.checkEnd)
                CheckEnd(play, outcome.result);
            else if (!outcome.result.problem.empty())
                Fail(play, outcome.result.problem);
            // Done after the program has ended, when no more snapshots can come, and before the
            // scratch folder goes out of scope.
            CheckTimedLooks(play, scratch.path, outcome);
        } else {
            Fail(play, "can't start the program: " + play.running.result.problem);
        }
    }
    StopXClient(play.otherWindowPid);
    // The server goes last, after the program and the other client that were connected to it.
    StopXServer(play.server);
    outcome.failures = play.failures;
    return outcome;
}

// Xvfb here now and then closes a new client's connection at once: SDL then finds no x11, and the
// program ends with its first line. A scenario that expects no such end gets one more run.
bool XRefusedTheProgram(const Scenario& scenario, const ScenarioOutcome& outcome)
{
    const std::string refused = std::string(INIT_FAILURE_LINE) + "\n";
    return !outcome.failures.empty() && outcome.result.err == refused &&
           (scenario.transcript.empty() || scenario.transcript.front() + "\n" != refused);
}

}  // namespace

// Repeats at most once, and the second outcome replaces the first entirely, so a failure that
// comes back is reported as it stands.
ScenarioOutcome RunScenario(const Scenario& scenario, ScenarioDriver driver)
{
    ScenarioOutcome outcome = PlayScenario(scenario, driver);
    if (driver == ScenarioDriver::X11 && XRefusedTheProgram(scenario, outcome)) {
        std::fprintf(stderr, "X closed the program's connection at once (%s); trying again\n", INIT_FAILURE_LINE);
        outcome = PlayScenario(scenario, driver);
    }
    return outcome;
}

// Starts the scenario under the dummy driver and hands the running program to the caller, who must
// end it. Steps are not played and the output is not checked; the steps matter only in that
// ScenarioRunsUnder may refuse them.
bool StartProgram(const Scenario& scenario, RunningProgram& running)
{
    // Clears what an earlier run left in the object, its result included.
    running = RunningProgram{};
    std::string why;
    if (!ScenarioRunsUnder(scenario, ScenarioDriver::Dummy, why)) {
        running.result.problem = "can't run under dummy: " + why;
        return false;
    }
    // Held by pointer so that it can pass to `running` on success; on any failure it is released
    // when this function returns.
    auto scratch = std::make_unique<ScratchDir>();
    Play play{scenario, ScenarioDriver::Dummy, {}, {}, "", -1, 0, {}};
    RunSpec setup;
    if (scratch->path.empty() || !Setup(play, scratch->path, setup)) {
        running.result.problem = scratch->path.empty() ? "can't make a scratch folder" : play.failures.back();
        return false;
    }
    if (!StartProgram(setup, running))
        return false;
    // The run's files stay until it is collected.
    running.ownScratch = std::move(scratch);
    return true;
}

// One failure to a line, and an empty text when nothing failed.
std::string FailureText(const ScenarioOutcome& outcome)
{
    std::string text;
    for (const std::string& failure : outcome.failures)
        text += failure + "\n";
    return text;
}

// Reads a look's marks into flags: "up b3" sets direction[0] and button[3]. "bare" adds nothing,
// so it gives the same view as an empty text, and repeating a mark changes nothing. After an
// unknown word `flags` holds the marks before it and must not be used.
bool ParseMarks(const std::string& text, ViewFlags& flags, std::string& error)
{
    // The order is that of ViewFlags::direction, since a name's place here is the index that gets
    // set.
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
