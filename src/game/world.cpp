#include "game/world.h"

#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"

GameState gameState = Menu;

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
int shipTargetX = 320;
int shipTargetY = 240;

void retargetObjects(SDL_Surface* newScreen) {
    auto retarget = [newScreen](Sprite* sprite) {
        if (sprite != nullptr) {
            sprite->setTarget(newScreen);
        }
    };
    retarget(ship);
    for (Bullet* bullet : playerBullets) retarget(bullet);
    for (Bullet* bullet : alienBullets) retarget(bullet);
    for (Alien* alien : aliens) retarget(alien);
    retarget(healthBonus);
    retarget(shootBonus);
    retarget(hyperBonus);
}
