#include "stick_select.h"

#include "report.h"
#include "report_text.h"

namespace {

constexpr int KEYPAD_TO_MAIN_ROW = SDLK_KP0 - SDLK_0;

}  // namespace

SDL_Joystick* OpenAndReportStick(int index)
{
    SDL_Joystick* opened = SDL_JoystickOpen(index);
    // sdl12-compat hands out a handle for a joystick whose device refused to open; its counts
    // then answer -1.
    if (opened != nullptr && SDL_JoystickNumAxes(opened) < 0) {
        SDL_JoystickClose(opened);
        opened = nullptr;
    }
    if (opened == nullptr) {
        ReportLine("Couldn't open joystick %d\n", index);
        return nullptr;
    }
    // A device may come without a name; never hand null to %s.
    const char* name = SDL_JoystickName(index);
    ReportLine("Opened Joystick %d\n", index);
    // The name comes from the device; it must not drive the user's terminal.
    char shown[REPORT_LINE_MAX - sizeof "Name: \n"];
    EscapeReportText(name != nullptr ? name : "(unnamed)", shown, sizeof shown);
    ReportLine("Name: %s\n", shown);
    ReportLine("Number of Axes: %d\n", SDL_JoystickNumAxes(opened));
    ReportLine("Number of Buttons: %d\n", SDL_JoystickNumButtons(opened));
    ReportLine("Number of Balls: %d\n", SDL_JoystickNumBalls(opened));
    return opened;
}

void SelectStickByKey(SDLKey key, SDL_Joystick*& stick, int& currentStick)
{
    int symbol = key;
    if (symbol >= SDLK_KP0 && symbol <= SDLK_KP9)
        symbol -= KEYPAD_TO_MAIN_ROW;
    if (symbol < SDLK_0 || symbol > SDLK_9)
        return;

    const int chosen = symbol - SDLK_0;
    int previous = -1;
    if (stick != nullptr) {
        SDL_JoystickClose(stick);
        previous = currentStick;
    }

    stick = OpenAndReportStick(chosen);
    if (stick != nullptr)
        currentStick = chosen;
    else if (previous >= 0)
        stick = OpenAndReportStick(previous);
}
