#pragma once
#include <SDL.h>

#include <functional>
#include <vector>

class SpriteSet;
class Sprite;
class Ship;
class Alien;
class Bullet;
class Bonus;

enum GameState : int { Playing = 0, Paused = 1, Menu = 2, HighScores = 3 };

inline constexpr int playerBulletSlots = 100;
inline constexpr int alienBulletSlots = 500;

extern GameState gameState;

extern SpriteSet* shipSet;
extern SpriteSet* thrustShipSet;
extern SpriteSet* bulletSet;
extern SpriteSet* alienSet;
extern SpriteSet* dumbAlienSet;
extern SpriteSet* alienBulletSet;
extern SpriteSet* healthBonusSet;
extern SpriteSet* shootBonusSet;
extern SpriteSet* hyperBonusSet;

extern Ship* ship;
extern Bullet* playerBullets[playerBulletSlots];
extern Bullet* alienBullets[alienBulletSlots];
// One slot per alien of the wave in play; a removed alien leaves a null slot.
extern std::vector<Alien*> aliens;
extern Bonus* healthBonus;
extern Bonus* shootBonus;
extern Bonus* hyperBonus;

// Play-frame state shared by the controls, the level start and the frame.
extern bool upHeld;
extern bool downHeld;
extern bool leftHeld;
extern bool rightHeld;
extern bool hyperspaceJumped;
extern int shipTargetX;
extern int shipTargetY;

// Every object on the field, in the order the frame erases them: player
// bullets, alien bullets, the ship, the aliens, then the three bonuses.
void forEachObject(const std::function<void(Sprite&)>& visit);

// After a video-mode change SDL may hand out a new screen surface: every
// object must draw on the current one.
void retargetObjects(SDL_Surface* newScreen);

// A slot owns its object: emptying it deletes the object (bullets and aliens
// wipe themselves as they go).
template <typename T>
void emptySlot(T*& slot) {
    delete slot;
    slot = nullptr;
}
void emptyBulletSlots();
// Deletes every alien of the wave and releases the array.
void releaseAliens();
