/*
 * Gives the separate bullet, ship, alien and bonus slots one common walk that skips nulls, and
 * empties the bullet and alien tables. A visitor must not grow or clear the alien vector, since a
 * range loop is running over it.
 */
#include "game/objectTables.h"

#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"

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
    // Taken by reference, so that emptySlot nulls the vector's own entry and not a copy.
    for (Alien*& slot : aliens) emptySlot(slot);
    aliens.clear();
}
