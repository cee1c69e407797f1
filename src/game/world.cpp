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

void forEachObject(const std::function<void(Sprite&)>& visit) {
    auto visitIfThere = [&visit](Sprite* sprite) {
        if (sprite != nullptr) {
            visit(*sprite);
        }
    };
    for (Bullet* bullet : playerBullets) visitIfThere(bullet);
    for (Bullet* bullet : alienBullets) visitIfThere(bullet);
    visitIfThere(ship);
    for (Alien* alien : aliens) visitIfThere(alien);
    visitIfThere(healthBonus);
    visitIfThere(shootBonus);
    visitIfThere(hyperBonus);
}

void retargetObjects(SDL_Surface* newScreen) {
    forEachObject([newScreen](Sprite& sprite) { sprite.setTarget(newScreen); });
}

void emptyBulletSlots() {
    for (Bullet*& slot : playerBullets) emptySlot(slot);
    for (Bullet*& slot : alienBullets) emptySlot(slot);
}

void releaseAliens() {
    for (Alien*& slot : aliens) emptySlot(slot);
    aliens.clear();
}
