/*
 * Empties SDL's event queue by polling until no event is left.
 */
#include "game/events.h"

#include <SDL.h>

void drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}
