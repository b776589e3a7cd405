#pragma once

// Runs the real, built padwatch like a user does: in a working folder holding the
// pictures, with the virtual-pad preload (README.md beside this file), capturing
// standard error and standard output apart. Plain structs and free functions.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- Where things are (compiled in from the build) ----

// The built padwatch, or the one $PADWATCH_UNDER_TEST names (e.g. an installed or altered copy).
std::string PadwatchExecutable();
std::string PreloadLibrary();
std::string PictureDataDir();                   // the source data/ folder
extern const char* const PICTURE_NAMES[3];      // "dorvane.png", "arrowed.png", "bullseye.png"

// ---- Which SDL 1.2 ----

// The SDL 1.2 library this process runs on, and so the program it starts with the same library
// path: sdl12-compat (over SDL2, whose virtual pads the preload attaches) or classic SDL 1.2 (the
// preload's stand-in pads). The classic runs swap the library with LD_LIBRARY_PATH.
enum class SdlRuntime { Compat, Classic };
SdlRuntime CurrentSdlRuntime();
const char* SdlRuntimeName(SdlRuntime runtime);   // "compat", "classic"
bool OnClassicSdl();

// ---- Scratch folders ----

// A fresh folder under $TMPDIR (or /tmp), removed with all it holds when the value goes.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

struct WorkDirSpec {
    std::vector<std::string> omit;                                   // picture names left out
    std::vector<std::pair<std::string, std::string>> replace;        // picture name, file copied in its place
};

// Makes `<parent>/<name>` holding copies of the three pictures as `setup` says; returns its path
// (empty on failure).
std::string MakeWorkDir(const std::string& parent, const WorkDirSpec& setup = {},
                        const std::string& name = "work");

bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);   // empty when missing

// ---- One run ----

struct RunSpec {
    std::string scenario;     // VPAD_SCRIPT text; empty: no script
    std::string workDir;      // empty: a fresh one with the three pictures
    std::string scratchDir;   // where the run keeps its files; empty: a private one, removed after
    std::vector<std::pair<std::string, std::string>> env;   // added or replaced
    std::vector<std::string> unset;                         // removed from the inherited environment
    bool preload = true;      // LD_PRELOAD the virtual-pad library
    bool headless = true;     // SDL_VIDEODRIVER=dummy, SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 (env wins)
    bool control = true;      // a VPAD_CONTROL FIFO (used by the asynchronous form)
    bool trace = false;       // set VPAD_TRACE and return the trace
    double timeoutSeconds = 30;
    std::string executable;   // empty: the built padwatch
};

struct RunResult {
    bool started = false;
    bool timedOut = false;    // killed with SIGKILL after the timeout
    int exitStatus = -1;      // 0..255 when it exited (main's -1 reads 255), else -1
    int signal = 0;           // the signal that ended it, else 0
    std::string err;          // everything written to standard error
    std::string out;          // everything written to standard output
    std::string status;       // VPAD_STATUS contents
    std::string trace;        // VPAD_TRACE contents (when setup.trace)
    std::string problem;      // why it could not start, or what the kit saw go wrong
};

// Runs to the end (the scenario should quit), killing it after the timeout.
RunResult RunProgram(const RunSpec& setup);

// Text split at '\n'; a last line without '\n' is kept.
std::vector<std::string> Lines(const std::string& text);

// ---- The asynchronous form ----

struct RunningProgram {
    pid_t pid = -1;
    int errPipe = -1;
    int outPipe = -1;
    int controlFd = -1;
    std::string err;
    std::string out;
    std::size_t errMatched = 0;   // WaitForLine looks only past the last line it matched
    std::string ownScratch;       // private scratch folder to remove, if the kit made one
    std::string scratchDir;
    std::string controlPath;
    std::string statusPath;
    std::string tracePath;
    int syncCounter = 0;
    bool exited = false;
    RunResult result;
};

// Starts the program; false (with running.result.problem) when it can't.
bool StartProgram(const RunSpec& setup, RunningProgram& running);

// Waits until a complete standard-error line equal to `line` appears after the previous match.
bool WaitForLine(RunningProgram& running, const std::string& line, double timeoutSeconds = 10);

// Reads what the program has written so far, waiting up to `waitSeconds` for more; a long run
// must keep reading, or the program stalls on a full pipe.
void ReadOutput(RunningProgram& running, double waitSeconds);

// Writes one command line to the control FIFO (applied at the program's next frame pause).
bool SendCommand(RunningProgram& running, const std::string& command, double timeoutSeconds = 10);

// Sends "sync <n>" and waits for its token: every command sent before has been applied and one
// whole frame has passed since.
bool Sync(RunningProgram& running, double timeoutSeconds = 10);

// Waits for the program to end by itself (after a quit); kills it after the timeout.
RunResult WaitForExit(RunningProgram& running, double timeoutSeconds = 10);

// SIGTERM (SDL turns it into a quit), then collects like WaitForExit.
RunResult Terminate(RunningProgram& running, double timeoutSeconds = 10);

// ---- Pictures ----

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;   // R, G, B per pixel, row by row
};

bool ReadRgbPicture(const std::string& path, RgbImage& image);   // any picture SDL_image reads

struct ViewFlags {
    bool direction[4] = {false, false, false, false};   // up, right, down, left
    bool button[6] = {false, false, false, false, false, false};
};

// The window the program should show for these flags, with no earlier marks left in keyed-out
// pad pixels: black 293 x 196, the pad picture with magenta keyed out, then the arrows in direction
// order and the bullseyes in button order at their boxes, keyed, clipped to the window.
// False when a picture can't be read.
bool ComposeExpectedView(const ViewFlags& flags, RgbImage& view, const std::string& pictureDir = PictureDataDir());

// Pixels that differ, and the first one's position (x, y), or -1.
struct PictureDiff {
    long count = 0;
    int firstX = -1;
    int firstY = -1;
    bool sizeDiffers = false;
};
PictureDiff ComparePictures(const RgbImage& expected, const RgbImage& actual);
