#pragma once
#include <SDL.h>

// Acts on one event of a play frame; true when polling must stop (a
// hyperspace jump).
bool handlePlayEvent(const SDL_Event& event);
void steerShip();
void moveShip();
