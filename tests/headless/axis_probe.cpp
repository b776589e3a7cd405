// Writes each axis event of joystick 0 to standard output as "axis <n> <value>", so the tests can
// see the values SDL's Linux drivers make of a pad's raw ones; the monitor itself shows only arrows.
#include <cstdio>

#include <SDL.h>

int main(int /*argc*/, char* /*argv*/[])
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
        return 1;
    // The preload plays its scenario in the frame loop of a program with a window.
    if (SDL_SetVideoMode(16, 16, 24, SDL_ANYFORMAT) == nullptr || SDL_NumJoysticks() < 1) {
        SDL_Quit();
        return 1;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_Joystick* stick = SDL_JoystickOpen(0);
    SDL_Event event;
    for (bool running = true; running;) {
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_JOYAXISMOTION)
                std::printf("axis %d %d\n", event.jaxis.axis, event.jaxis.value);
            else if (event.type == SDL_QUIT)
                running = false;
        }
        SDL_Delay(10);
    }
    if (stick != nullptr)
        SDL_JoystickClose(stick);
    SDL_Quit();
    return 0;
}
