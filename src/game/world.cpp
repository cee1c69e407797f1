/*
 * Defines the state that the game's units share, with its start values: the current screen, the
 * sprite sets, the object slots and the held controls. Null marks an empty slot, so walks and
 * free-slot searches already work before setUpGame has run.
 */
#include "game/world.h"

#include "game/playfield.h"

GameState gameState = Menu;
bool quitRequested = false;

SpriteSet* shipSet = nullptr;
SpriteSet* thrustShipSet = nullptr;
SpriteSet* bulletSet = nullptr;
SpriteSet* alienSet = nullptr;
SpriteSet* dumbAlienSet = nullptr;
SpriteSet* alienBulletSet = nullptr;
SpriteSet* healthBonusSet = nullptr;
SpriteSet* shootBonusSet = nullptr;
SpriteSet* hyperBonusSet = nullptr;

Ship* ship = nullptr;
Bullet* playerBullets[playerBulletSlots] = {};
Bullet* alienBullets[alienBulletSlots] = {};
std::vector<Alien*> aliens;
Bonus* healthBonus = nullptr;
Bonus* shootBonus = nullptr;
Bonus* hyperBonus = nullptr;

bool upHeld = false;
bool downHeld = false;
bool leftHeld = false;
bool rightHeld = false;
bool hyperspaceJumped = false;
int shipTargetX = shipStartX;
int shipTargetY = shipStartY;
