#pragma once
#include <SDL.h>

#include <functional>

class Sprite;

// Walks and empties the object tables of game/world.h as a whole.

// Every object on the field, in the order the frame erases them: player
// bullets, alien bullets, the ship, the aliens, then the three bonuses.
void forEachObject(const std::function<void(Sprite&)>& visit);

// After a video-mode change SDL may hand out a new screen surface: every
// object must draw on the current one.
void retargetObjects(SDL_Surface* newScreen);

void emptyBulletSlots();
// Deletes every alien of the wave and releases the array.
void releaseAliens();
