#include "objects/Alien.h"

#include <cstdlib>

#include "assets/SpriteSet.h"
#include "game/levelTable.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"

namespace {
// 1 .. bound, from one draw. A bound below 1 never comes from the level
// table; it gives speed 1 rather than a division by zero.
float randomSpeed(int r, int bound) { return static_cast<float>(1 + (bound == 0 ? 0 : r % bound)); }

// One axis of the chase: a whole step of `speed` toward `goal`, none when level.
int chaseStep(int from, int goal, float speed) {
    const int step = static_cast<int>(speed);
    if (goal < from) return from - step;
    if (goal > from) return from + step;
    return from;
}
}  // namespace

int randomMod(int r, int n) {
    if (n == 0) return r;
    // |n| without overflowing at the most negative int.
    return static_cast<int>(static_cast<long long>(r) % std::llabs(static_cast<long long>(n)));
}

Alien::Alien(SpriteSet* normalSet, SpriteSet* dumbSet, SDL_Surface* target, SDL_Surface* backdrop, int angle,
             float maxVx, float maxVy)
    : Sprite(normalSet, target, backdrop, angle, maxVx, maxVy), normalSet(normalSet), dumbSet(dumbSet) {
    // Four draws in this order: countdown, facing, vx, vy.
    fireCountdown = randomMod(std::rand(), 2 * currentLevel->fireInterval);
    this->angle = 1 + std::rand() % fullTurn;
    state = Chasing;
    vx = randomSpeed(std::rand(), static_cast<int>(maxVx));
    vy = randomSpeed(std::rand(), static_cast<int>(maxVy));
}

Alien::~Alien() { erase(); }

bool Alien::update() {
    if (state == Dumb) {
        if (--dumbTimer <= 0) {
            return false;
        }
        const RollStep step = rollStep(vx, vy, direction);
        const int targetX = x + step.dx;
        const int targetY = y + step.dy;
        moveTo(targetX, targetY);
        direction = reflectAtEdges(direction, targetX, targetY, set->getWidth(), set->getHeight());
        return true;
    }
    if (--fireCountdown < 0) {
        fire();
        fireCountdown = randomMod(std::rand(), currentLevel->fireInterval);
    }
    moveTo(chaseStep(x, ship->getX(), vx), chaseStep(y, ship->getY(), vy));
    return true;
}

void Alien::fire() {
    // Look for room first: a bullet made and dropped again would wipe a patch
    // of the screen at its unset position.
    const int slot = firstFreeSlot(alienBullets);
    if (slot < 0) {
        return;
    }
    Bullet* bullet = new Bullet(shotSet, target, backdrop, 0, shotSpeed, shotSpeed);
    bullet->setX(x + set->getWidth() / 2);
    bullet->setY(y + set->getHeight() / 2);
    bullet->setDirection(std::rand() % fullTurn);
    alienBullets[slot] = bullet;
}

void Alien::makeDumb() {
    erase();
    dumbTimer = currentLevel->dumbFrames;
    vx = static_cast<float>(currentLevel->dumbSpeed);
    vy = static_cast<float>(currentLevel->dumbSpeed);
    set = dumbSet;
    state = Dumb;
}
