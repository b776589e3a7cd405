/*
 * Turns joystick axis and button events into the 0/1 flags in padState that the view draws from.
 */
#include "pad_state.h"

#include "report.h"

PadState padState = {};

namespace {

void SetAxisPair(int negative, int positive, Sint16 value)
{
    // Both flags are rewritten on each event, so a jump from -5000 to 5000 clears the negative one
    // without a centred event between.
    padState.direction[negative] = value < -AXIS_DEAD_ZONE ? 1 : 0;
    padState.direction[positive] = value > AXIS_DEAD_ZONE ? 1 : 0;
}

}  // namespace

void OnJoyAxis(Uint8 axis, Sint16 value)
{
    if (axis == 0)
        SetAxisPair(DIR_LEFT, DIR_RIGHT, value);
    else if (axis == 1)
        SetAxisPair(DIR_UP, DIR_DOWN, value);
}

void OnJoyButton(Uint8 button, int pressed, int currentStick)
{
    if (button < PAD_BUTTONS)
        padState.button[button] = pressed ? 1 : 0;
    if (pressed)
        ReportLine("STICK%1d] Joy Button %d down\n", currentStick, button);
    else
        ReportLine("STICK%1d] Joy Button %d up\n", currentStick, button);
}
