// The least an SDL 1.2 program with this window and this loop can cost: the
// same video mode and 10 ms pause, no pictures, and (with an argument of 1)
// one 1 x 1 SDL_UpdateRects a frame. Compared with the monitor, it shows how
// much of the monitor's CPU is the SDL library's and how much its own.
#include <cstdlib>

#include <SDL.h>

int main(int argc, char* argv[])
{
    const bool update = argc > 1 && std::atoi(argv[1]) != 0;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(293, 196, 24, SDL_ANYFORMAT);
    if (screen == nullptr) {
        SDL_Quit();
        return 1;
    }
    SDL_Flip(screen);
    SDL_Event event;
    bool running = true;
    while (running) {
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                running = false;
        }
        if (update) {
            SDL_Rect pixel = {0, 0, 1, 1};
            SDL_UpdateRects(screen, 1, &pixel);
        }
        SDL_Delay(10);
    }
    SDL_Quit();
    return 0;
}
