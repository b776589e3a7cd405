#pragma once

// Runs the real, built padwatch like a user does: in a working folder holding the
// pictures, with the virtual-pad preload (README.md beside this file), capturing
// standard error and standard output apart. Plain structs and free functions.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expected_view.h"
#include "image_set.h"
#include "picture_read.h"
#include "testkit_files.h"
#include "testkit_process.h"
#include "testkit_trace.h"

// ---- Where things are (compiled in from the build) ----

// The built padwatch, or the one $PADWATCH_UNDER_TEST names (e.g. an installed or altered copy).
std::string PadwatchExecutable();
std::string PreloadLibrary();
// LD_PRELOAD for a run with pads: umockdev's preload first (its wrappers must see every call the
// kit's makes too), then the kit's.
std::string PreloadList();
std::string PictureDataDir();  // the source data/ folder; its pictures' names: imageFiles (image_set.h)

// ---- Which SDL 1.2 ----

// The SDL 1.2 library this process runs on, and so the program it starts with the same library
// path: sdl12-compat (over SDL2, real or sdl2-compat over SDL3) or classic SDL 1.2; the Linux
// joystick driver under each reads the preload's evdev pads. The classic runs swap the library
// with LD_LIBRARY_PATH.
enum class SdlRuntime { Compat, Classic };
SdlRuntime CurrentSdlRuntime();
const char* SdlRuntimeName(SdlRuntime runtime);  // "compat", "classic"
bool OnClassicSdl();
int LoadedSdlPatch();  // its 1.2.x: 15 for classic, 60, 68 or 78 for sdl12-compat on Debian 12, 13 or unstable
// The SDL2 under sdl12-compat, as "2.32" (major.minor); empty on classic SDL 1.2.
std::string LoadedSdl2Version();
// True where that SDL2 is sdl2-compat, over SDL3 (Debian unstable).
bool OnSdl3();
// The SDL3 under sdl2-compat, as "3.4.18"; empty on the other stacks.
std::string LoadedSdl3Version();
// The whole chain, as scripts/which-sdl.sh names it: "sdl12-compat 1.2.78, on sdl2-compat
// 2.32.74, on SDL3 3.4.18", "sdl12-compat 1.2.60, on SDL2 2.26.5" or "classic SDL 1.2.15".
std::string LoadedSdlChain();

// ---- What the program writes to standard error, each line with its '\n' ----

std::string CountLine(int count);                                                               // "Joysticks:  <count>"
std::string OpenedLines(int index, const std::string& name, int axes, int buttons, int balls);  // five lines
std::string FailureLine(int index);  // "Couldn't open joystick <index>"
std::string ButtonLine(int stick, int button, bool down);

// The status of a run that would have ended with 0 but lost report lines.
constexpr int EXIT_REPORT_LOST = 3;

// Text split at '\n'; a last line without '\n' is kept.
std::vector<std::string> Lines(const std::string& text);

// "" when equal, else where the two texts part (line number, both lines) and the line counts.
std::string FirstDifference(const std::string& expected, const std::string& actual);

// ---- One run ----

struct RunResult {
    bool started = false;
    bool timedOut = false;  // killed with SIGKILL after the timeout
    int exitStatus = -1;    // 0..255 when it exited (main's -1 reads 255), else -1
    int signal = 0;         // the signal that ended it, else 0
    std::string err;        // everything written to standard error
    std::string out;        // everything written to standard output
    std::string status;     // VPAD_STATUS contents
    std::string trace;      // VPAD_TRACE contents
    std::string problem;    // why it could not start, or what the kit saw go wrong
};

// ---- A live run (started by RunScenario, or by StartProgram in scenario_run.h) ----

struct RunningProgram {
    pid_t pid = -1;
    int errPipe = -1;
    int outPipe = -1;
    int controlFd = -1;
    std::string err;
    std::string out;
    std::size_t errMatched = 0;              // WaitForLine looks only past the last line it matched
    std::unique_ptr<ScratchDir> ownScratch;  // the run's private scratch folder, if the kit made one
    std::string scratchDir;
    std::string controlPath;
    std::string statusPath;
    std::string tracePath;
    int syncCounter = 0;
    bool holdErr = false;  // HoldReport
    bool crlf = false;     // standard error is a cooked terminal: its "\r\n" is read as '\n'
    bool noEnd = false;    // standard error is a datagram socket, which never reads as ended
    bool exited = false;
    RunResult result;
};

// Waits until a complete standard-error line equal to `line` appears after the previous match.
bool WaitForLine(RunningProgram& running, const std::string& line, double timeoutSeconds = 10);

// Reads what the program has written so far, waiting up to `waitSeconds` for more; a long run
// must keep reading, or the program stalls on a full pipe.
void ReadOutput(RunningProgram& running, double waitSeconds);

// While held, the kit stops reading standard error (until the run is collected), so the pipe fills
// and the program meets a reader that stalls; released, reading goes on where it stopped.
void HoldReport(RunningProgram& running, bool hold);

// While held: waits until the report pipe is full (over half full and no longer filling for 0.3 s
// while the program writes), so its next lines can't go out; false when it doesn't fill in time.
bool WaitForFullReport(RunningProgram& running, double timeoutSeconds = 20);

// Reads standard error as a slow reader does, at most `bytes` at a time with `pauseMs` between
// reads, until it ends (the program has gone and everything it wrote is read); false when that
// takes longer than `seconds`.
bool ReadReportSlowly(RunningProgram& running, std::size_t bytes, int pauseMs, double seconds);

// Closes the kit's end of standard error for good, as `| head -1` does once it has its line.
void CloseReport(RunningProgram& running);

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
// One picture type, reader and model for every suite: picture.h, picture_read.h, expected_view.h.

// The window the program should show for these flags, from the pictures in data/ (see
// ComposeView); false when a picture can't be read.
bool ComposeExpectedView(const ViewFlags& flags, RgbaPicture& view);
