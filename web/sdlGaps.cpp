// SDL 1.2 calls the game makes that emscripten's SDL emulation leaves out.
#include <SDL.h>

namespace {
// Short enough that a key press is handled within a frame of the game's own
// pace, long enough to leave the browser idle while the menu waits.
constexpr Uint32 eventPollMs = 10;
}  // namespace

extern "C" {

// Waiting is polling with sleeps in between: each sleep gives the browser its
// thread back to deliver the events and show what was drawn.
int SDL_WaitEvent(SDL_Event* event) {
    for (;;) {
        if (SDL_PollEvent(event) != 0) {
            return 1;
        }
        SDL_Delay(eventPollMs);
    }
}

// Every surface here is already in the canvas's own format; a copy keeps
// the transparency the colour key gave the original.
SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface) {
    return SDL_ConvertSurface(surface, SDL_GetVideoSurface()->format, surface->flags);
}

}  // extern "C"
