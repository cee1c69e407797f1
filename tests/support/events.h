#pragma once
#include <SDL.h>

// Real events on SDL's own queue, as a player's keyboard or joystick would
// put them there. A full queue throws std::runtime_error.
SDL_Event keyEvent(Uint8 type, SDLKey key);
void pushEvent(SDL_Event event);
void pushKey(SDLKey key, bool down);
void pushKeyDown(SDLKey key);
void pushAxis(Uint8 axis, Sint16 value);
void pushButtonDown(Uint8 button);
void pushQuit();
// Empties the queue, so nothing of one test reaches the next.
void discardEvents();
