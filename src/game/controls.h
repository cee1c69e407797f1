#pragma once
#include <SDL.h>

class SpriteSet;

// What the player's input does in play: the events of a frame, then thrust
// and turning once per frame.

// Acts on one event of a play frame; true when polling must stop (a
// hyperspace jump).
bool handlePlayEvent(const SDL_Event& event);
void steerShip();

// The player's shot from (x, y) along `angle`, if the ship may fire another
// and a slot is free; the ship recoils.
void fireShot(SpriteSet* set, int x, int y, int angle);
