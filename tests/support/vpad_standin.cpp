#include "vpad_standin.h"

#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "vpad_next.h"

namespace {

constexpr int MAX_PADS = 16;

// The told lists are empty until the pad is first opened; from then on they are as long as the
// device lists, whose sizes are fixed at attach.
struct StandinPad {
    std::string name;
    // What the device shows, and what SDL 1.2 was last told while the pad was open.
    std::vector<Sint16> axes, toldAxes;
    std::vector<Uint8> buttons, toldButtons;
    std::vector<Uint8> hats, toldHats;
    // A pad may be opened several times; every open returns the same handle.
    int openCount = 0;
    bool unplugged = false;
};

bool on = false;
StandinPad pads[MAX_PADS];
int padCount = 0;
// The handles given out are addresses of these bytes; SDL never sees them.
char handles[MAX_PADS];

// A handle's distance from the start of `handles` is the pad number: handles + 2 is pad 2. Null
// and SDL's own handles fall outside and give -1. The comparison is on integers because C++ gives
// no order to pointers into unrelated objects.
int PadOf(const SDL_Joystick* joystick)
{
    const auto at = reinterpret_cast<std::uintptr_t>(joystick);
    const auto first = reinterpret_cast<std::uintptr_t>(handles);
    return on && at >= first && at < first + padCount ? static_cast<int>(at - first) : -1;
}

// Used by the setters and by detach, so a detached pad refuses new values and a second detach.
StandinPad* Plugged(int pad)
{
    return pad >= 0 && pad < padCount && !pads[pad].unplugged ? &pads[pad] : nullptr;
}

void Post(SDL_Event& event)
{
    // As the library itself does for a device's changes: only the event types not ignored.
    if (SDL_EventState(event.type, SDL_QUERY) == SDL_ENABLE)
        SDL_PushEvent(&event);
}

void PostAxis(int pad, int axis, Sint16 value)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.which = static_cast<Uint8>(pad);
    event.jaxis.axis = static_cast<Uint8>(axis);
    event.jaxis.value = value;
    Post(event);
}

void PostButton(int pad, int button, Uint8 state)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = state ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = static_cast<Uint8>(pad);
    event.jbutton.button = static_cast<Uint8>(button);
    event.jbutton.state = state ? SDL_PRESSED : SDL_RELEASED;
    Post(event);
}

void PostHat(int pad, int hat, Uint8 value)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_JOYHATMOTION;
    event.jhat.which = static_cast<Uint8>(pad);
    event.jhat.hat = static_cast<Uint8>(hat);
    event.jhat.value = value;
    Post(event);
}

// The range is the size given at attach: with 4 buttons, 3 is accepted and 4 returns false.
template <typename Value>
bool Set(std::vector<Value>& values, int number, int value)
{
    if (number < 0 || number >= static_cast<int>(values.size()))
        return false;
    values[number] = static_cast<Value>(value);
    return true;
}

}  // namespace

bool StandinJoystickInit(const char*& error)
{
    (void)error;
    on = true;
    return true;
}

bool StandinOn()
{
    return on;
}

bool StandinAttachPad(int axes, int buttons, int hats, const char* name, const char*& error)
{
    if (padCount == MAX_PADS) {
        error = "too many pads";
        return false;
    }
    // Slots are not reused, so a pad's number holds for the whole run, even after a detach.
    StandinPad& pad = pads[padCount++];
    pad.name = name;
    pad.axes.assign(axes, 0);
    pad.buttons.assign(buttons, 0);
    pad.hats.assign(hats, SDL_HAT_CENTERED);
    return true;
}

bool StandinSetButton(int pad, int button, int pressed)
{
    StandinPad* found = Plugged(pad);
    // Reduced to 0 or 1, so two different nonzero values don't look like a change to StandinPump.
    return found != nullptr && Set(found->buttons, button, pressed ? 1 : 0);
}

bool StandinSetAxis(int pad, int axis, int value)
{
    StandinPad* found = Plugged(pad);
    // The range is checked before Set narrows the value to 16 bits, where a larger one would wrap.
    return found != nullptr && value >= -32768 && value <= 32767 && Set(found->axes, axis, value);
}

bool StandinSetHat(int pad, int hat, int value)
{
    StandinPad* found = Plugged(pad);
    return found != nullptr && value >= 0 && value <= 15 && Set(found->hats, hat, value);
}

bool StandinDetachPad(int pad)
{
    StandinPad* found = Plugged(pad);
    if (found == nullptr)
        return false;
    // Only marks the pad: an open handle can still be read, with the last told values, and closed.
    found->unplugged = true;
    return true;
}

// Changes between two pumps collapse into one: an axis set to 100 and then 200 gives a single
// event with 200, and a press released before the pump gives none.
void StandinPump()
{
    for (int i = 0; i < padCount; ++i) {
        StandinPad& pad = pads[i];
        // Skipping pads that aren't open also keeps the told lists from being indexed while they
        // are still empty.
        if (pad.openCount == 0 || pad.unplugged)
            continue;
        // The assignment inside the call brings the told value up to date even when Post drops the
        // event because its type is ignored.
        for (std::size_t n = 0; n < pad.axes.size(); ++n)
            if (pad.axes[n] != pad.toldAxes[n])
                PostAxis(i, static_cast<int>(n), pad.toldAxes[n] = pad.axes[n]);
        for (std::size_t n = 0; n < pad.buttons.size(); ++n)
            if (pad.buttons[n] != pad.toldButtons[n])
                PostButton(i, static_cast<int>(n), pad.toldButtons[n] = pad.buttons[n]);
        for (std::size_t n = 0; n < pad.hats.size(); ++n)
            if (pad.hats[n] != pad.toldHats[n])
                PostHat(i, static_cast<int>(n), pad.toldHats[n] = pad.hats[n]);
    }
}

SDL_Joystick* StandinOpen(int index)
{
    if (index < 0 || index >= padCount) {
        SDL_SetError("Joystick %d out of range", index);
        return nullptr;
    }
    StandinPad& pad = pads[index];
    if (pad.unplugged) {
        SDL_SetError("Joystick %d unplugged", index);
        return nullptr;
    }
    // Opening reads the device's state as it is: no events for it.
    if (pad.openCount++ == 0) {
        // Only the first open copies the state. Doing it on a later one would swallow changes that
        // the earlier opener has not had an event for.
        pad.toldAxes = pad.axes;
        pad.toldButtons = pad.buttons;
        pad.toldHats = pad.hats;
    }
    return reinterpret_cast<SDL_Joystick*>(&handles[index]);
}

bool StandinClose(SDL_Joystick* joystick)
{
    const int pad = PadOf(joystick);
    if (pad < 0)
        return false;
    // Extra closes are accepted but don't take the count below zero, which would upset the
    // first-open test in StandinOpen.
    if (pads[pad].openCount > 0)
        --pads[pad].openCount;
    return true;
}

extern "C" {

int SDL_NumJoysticks(void)
{
    VPAD_REAL(SDL_NumJoysticks);
    // Detached pads are counted too, so the indices of the others don't shift.
    return on ? padCount : real();
}

const char* SDL_JoystickName(int index)
{
    VPAD_REAL(SDL_JoystickName);
    if (!on)
        return real(index);
    if (index < 0 || index >= padCount) {
        SDL_SetError("Joystick %d out of range", index);
        return nullptr;
    }
    return pads[index].name.c_str();
}

int SDL_JoystickOpened(int index)
{
    VPAD_REAL(SDL_JoystickOpened);
    if (!on)
        return real(index);
    return index >= 0 && index < padCount && pads[index].openCount > 0 ? 1 : 0;
}

int SDL_JoystickIndex(SDL_Joystick* joystick)
{
    VPAD_REAL(SDL_JoystickIndex);
    const int pad = PadOf(joystick);
    return pad >= 0 ? pad : real(joystick);
}

int SDL_JoystickNumAxes(SDL_Joystick* joystick)
{
    VPAD_REAL(SDL_JoystickNumAxes);
    const int pad = PadOf(joystick);
    return pad >= 0 ? static_cast<int>(pads[pad].axes.size()) : real(joystick);
}

int SDL_JoystickNumButtons(SDL_Joystick* joystick)
{
    VPAD_REAL(SDL_JoystickNumButtons);
    const int pad = PadOf(joystick);
    return pad >= 0 ? static_cast<int>(pads[pad].buttons.size()) : real(joystick);
}

int SDL_JoystickNumHats(SDL_Joystick* joystick)
{
    VPAD_REAL(SDL_JoystickNumHats);
    const int pad = PadOf(joystick);
    return pad >= 0 ? static_cast<int>(pads[pad].hats.size()) : real(joystick);
}

Sint16 SDL_JoystickGetAxis(SDL_Joystick* joystick, int axis)
{
    VPAD_REAL(SDL_JoystickGetAxis);
    const int pad = PadOf(joystick);
    if (pad < 0)
        return real(joystick, axis);
    // The told value, not the device's: a value set since the last pump stays hidden until its
    // event is due.
    const auto& told = pads[pad].toldAxes;
    return axis >= 0 && axis < static_cast<int>(told.size()) ? told[axis] : 0;
}

Uint8 SDL_JoystickGetButton(SDL_Joystick* joystick, int button)
{
    VPAD_REAL(SDL_JoystickGetButton);
    const int pad = PadOf(joystick);
    if (pad < 0)
        return real(joystick, button);
    const auto& told = pads[pad].toldButtons;
    return button >= 0 && button < static_cast<int>(told.size()) ? told[button] : 0;
}

Uint8 SDL_JoystickGetHat(SDL_Joystick* joystick, int hat)
{
    VPAD_REAL(SDL_JoystickGetHat);
    const int pad = PadOf(joystick);
    if (pad < 0)
        return real(joystick, hat);
    const auto& told = pads[pad].toldHats;
    // 0 is also SDL_HAT_CENTERED, so an unknown hat reads as centred.
    return hat >= 0 && hat < static_cast<int>(told.size()) ? told[hat] : 0;
}

int SDL_JoystickGetBall(SDL_Joystick* joystick, int ball, int* dx, int* dy)
{
    VPAD_REAL(SDL_JoystickGetBall);
    if (PadOf(joystick) < 0)
        return real(joystick, ball, dx, dy);
    if (dx != nullptr)
        *dx = 0;
    if (dy != nullptr)
        *dy = 0;
    return 0;
}

void SDL_JoystickUpdate(void)
{
    VPAD_REAL(SDL_JoystickUpdate);
    // Same pump as for events, so calling both does no harm: the second finds nothing changed and
    // posts nothing.
    if (on)
        StandinPump();
    else
        real();
}

}  // extern "C"
