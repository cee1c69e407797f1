#pragma once
#include <cstddef>
#include <vector>

class SpriteSet;
class Ship;
class Alien;
class Bullet;
class Bonus;

// The state of the game that its units share. Only declarations of the
// objects' classes here: the objects read and write these tables too.

enum GameState : int { Playing = 0, Paused = 1, Menu = 2, HighScores = 3 };

inline constexpr int playerBulletSlots = 100;
inline constexpr int alienBulletSlots = 500;

extern GameState gameState;
// Set by a quit request in any state; the loop ends before its next pass.
extern bool quitRequested;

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

// A slot owns its object: emptying it deletes the object (bullets and aliens
// wipe themselves as they go).
template <typename T>
void emptySlot(T*& slot) {
    delete slot;
    slot = nullptr;
}

// The first empty slot of a table, searched from slot 0; -1 when all are taken.
template <typename T, std::size_t N>
int firstFreeSlot(T* const (&slots)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (slots[i] == nullptr) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
