/*
 * Builds zeroed SDL events, fills in the fields their kind needs and puts them on SDL's queue,
 * where they wait until something polls them. Key, axis, button and quit events all go through
 * pushEvent, which turns a refusal by SDL into an exception carrying SDL's own error text.
 */
#include "support/events.h"

#include <stdexcept>
#include <string>

SDL_Event keyEvent(Uint8 type, SDLKey key) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

void pushEvent(SDL_Event event) {
    if (SDL_PushEvent(&event) != 0) {
        throw std::runtime_error(std::string("SDL_PushEvent: ") + SDL_GetError());
    }
}

void pushKey(SDLKey key, bool down) { pushEvent(keyEvent(down ? SDL_KEYDOWN : SDL_KEYUP, key)); }

void pushKeyDown(SDLKey key) { pushKey(key, true); }

void pushAxis(Uint8 axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.type = SDL_JOYAXISMOTION;
    event.jaxis.axis = axis;
    event.jaxis.value = value;
    pushEvent(event);
}

void pushButtonDown(Uint8 button) {
    SDL_Event event{};
    event.type = SDL_JOYBUTTONDOWN;
    event.jbutton.type = SDL_JOYBUTTONDOWN;
    event.jbutton.button = button;
    event.jbutton.state = SDL_PRESSED;
    pushEvent(event);
}

void pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    pushEvent(event);
}

void discardEvents() {
    SDL_Event event;
    // A poll takes one event off the queue, and 0 means that none is left.
    while (SDL_PollEvent(&event) != 0) {
    }
}
