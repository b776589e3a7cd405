/*
 * Each SDL call defined here records what happened in stickCalls or bends the answer as stickCalls
 * asks, then hands the rest to SDL's own function, looked up once on first use.
 */
#include "joystick_interpose.h"

#include "next_symbol.h"

StickCalls stickCalls;

extern "C" SDL_Joystick* SDL_JoystickOpen(int index)
{
    static const auto next = NextSymbol<SDL_Joystick* (*)(int)>("SDL_JoystickOpen");
    // A refused index never reaches SDL.
    SDL_Joystick* opened = stickCalls.refused.count(index) != 0 ? nullptr : next(index);
    stickCalls.log.push_back("open " + std::to_string(index) + (opened == nullptr ? " failed" : ""));
    if (opened != nullptr)
        stickCalls.open.insert(opened);
    return opened;
}

extern "C" void SDL_JoystickClose(SDL_Joystick* joystick)
{
    static const auto next = NextSymbol<void (*)(SDL_Joystick*)>("SDL_JoystickClose");
    // The index is read before the close, while the handle is still valid.
    stickCalls.log.push_back("close " + std::to_string(SDL_JoystickIndex(joystick)));
    // SDL 1.2 returns the same pointer when a stick is opened twice, so one close removes one
    // entry, not all equal ones.
    const auto found = stickCalls.open.find(joystick);
    if (found != stickCalls.open.end())
        stickCalls.open.erase(found);
    next(joystick);
}

extern "C" int SDL_JoystickNumAxes(SDL_Joystick* joystick)
{
    static const auto next = NextSymbol<int (*)(SDL_Joystick*)>("SDL_JoystickNumAxes");
    return stickCalls.deviceless.count(SDL_JoystickIndex(joystick)) != 0 ? -1 : next(joystick);
}

extern "C" int SDL_JoystickNumBalls(SDL_Joystick* joystick)
{
    static const auto next = NextSymbol<int (*)(SDL_Joystick*)>("SDL_JoystickNumBalls");
    const int index = SDL_JoystickIndex(joystick);
    const int extra = index >= 0 && index < static_cast<int>(stickCalls.balls.size()) ? stickCalls.balls[index] : 0;
    return next(joystick) + extra;
}
