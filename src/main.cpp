#include <SDL.h>

#include "image_set.h"
#include "pad_state.h"
#include "pad_view.h"
#include "process_start.h"
#include "report.h"
#include "stick_select.h"

namespace {

constexpr int VIEW_WIDTH = 293;
constexpr int VIEW_HEIGHT = 196;
constexpr int VIEW_DEPTH = 24;
constexpr Uint32 FRAME_DELAY_MS = 10;
// A run that would have ended with 0, but whose report lost lines: a write failed, or the
// reader took nothing at exit. The other statuses already say the run failed.
constexpr int EXIT_REPORT_LOST = 3;

int RunMonitor()
{
    const int initStatus = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    AfterSdlInit();
    if (initStatus < 0) {
        ReportLine("Can't init SDL!\n");
        return -1;
    }
    // SDL2 reads the flat setting as it opens a joystick, and sdl12-compat opens them in SDL_Init.
    if (RawAxesForWideFlat()) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
            ReportLine("Can't init SDL!\n");
            SDL_Quit();
            return -1;
        }
    }
    if (StartedWithoutWindow()) {
        ReportLine("Can't init SDL!\n");
        SDL_Quit();
        return -1;
    }

    SDL_Surface* screen = SDL_SetVideoMode(VIEW_WIDTH, VIEW_HEIGHT, VIEW_DEPTH, SDL_ANYFORMAT);
    if (screen == nullptr) {
        ReportLine("Couldn't set %dx%dx%d video mode: %s\n", VIEW_WIDTH, VIEW_HEIGHT, VIEW_DEPTH, SDL_GetError());
        SDL_Quit();
        return 1;
    }

    if (LoadImageSet(imageFiles, images) < 0) {
        ReportLine("Can't load image set!\n");
        SDL_Quit();
        return 1;
    }

    const int stickCount = SDL_NumJoysticks();
    if (stickCount < 1) {
        ReportLine("No joysticks available.\n");
        FreeImageSet(imageFiles, images);
        SDL_Quit();
        return 2;
    }
    ReportLine("Joysticks:  %d\n", stickCount);

    // Before any joystick is opened, so its changes arrive as events.
    SDL_JoystickEventState(SDL_ENABLE);

    int currentStick = 0;
    SDL_Joystick* stick = OpenAndReportStick(currentStick);

    // The only full-window update; from here on only the marker boxes are pushed.
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    SDL_Flip(screen);

    int running = 1;
    SDL_Event event;
    while (running) {
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_KEYDOWN:
                SelectStickByKey(event.key.keysym.sym, stick, currentStick);
                break;
            case SDL_JOYAXISMOTION:
                OnJoyAxis(event.jaxis.axis, event.jaxis.value);
                break;
            case SDL_JOYBUTTONDOWN:
                OnJoyButton(event.jbutton.button, 1, currentStick);
                break;
            case SDL_JOYBUTTONUP:
                OnJoyButton(event.jbutton.button, 0, currentStick);
                break;
            case SDL_QUIT:
                // Events already queued behind the quit are still handled this pass.
                running = 0;
                break;
            default:
                break;
            }
        }
        RefreshPadView(screen);
        DrainReport();
        SDL_Delay(FRAME_DELAY_MS);
    }

    if (stick != nullptr)
        SDL_JoystickClose(stick);
    FreeImageSet(imageFiles, images);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

    OpenStandardStreams();
    StartReport();
    SetSdlDefaults();
    const int status = RunMonitor();
    // Before the status is settled, so lines lost at the end count.
    FinishReport();
    return status == 0 && ReportLost() ? EXIT_REPORT_LOST : status;
}
