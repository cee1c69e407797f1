/*
 * Moves bullets along their angle in whole pixels, turns them back at the screen edges and counts
 * their life down. rollStep and reflectAtEdges also drive the dumb aliens, so a change to either
 * alters both motions.
 */
#include "objects/Bullet.h"

#include <cmath>

#include "assets/SpriteSet.h"
#include "game/playfield.h"

namespace {
constexpr int32_t bulletLife = 150;
constexpr int halfTurn = fullTurn / 2;
}  // namespace

double roundHalfAway(double d) {
    if (d > 0) return std::trunc(d + 0.5);
    if (d < 0) return std::trunc(d - 0.5);
    return 0;
}

RollStep rollStep(float vx, float vy, int direction) {
    const double radians = direction * degreesToRadians;
    const int dx = static_cast<int>(roundHalfAway(vx * std::cos(radians)));
    const int up = static_cast<int>(roundHalfAway(vy * std::sin(radians)));
    // Screen y grows downward while angles turn counter-clockwise, hence the minus: speed 9 at 45
    // degrees gives 6.36 on each axis, so dx is 6 and dy is -6.
    return RollStep{dx, -up};
}

int reflectAtEdges(int direction, int x, int y, int w, int h) {
    // Not clamped: the sprite may stand partly off the screen for a frame.
    if (y < 0 || y > playfieldHeight - h) {
        direction = -direction;
    }
    if (x > playfieldWidth - w || x < 0) {
        // Mirrors left and right: 30 becomes 150. The result is not wrapped to one turn and may be
        // negative, which sine and cosine accept.
        direction = halfTurn - direction;
    }
    return direction;
}

Bullet::Bullet(SpriteSet* set, SDL_Surface* target, SDL_Surface* backdrop, int angle, float vx, float vy)
    : Sprite(set, target, backdrop, angle, vx, vy), life(bulletLife) {}

Bullet::~Bullet() { erase(); }

void Bullet::update() {
    const RollStep step = rollStep(vx, vy, direction);
    const int targetX = x + step.dx;
    const int targetY = y + step.dy;
    moveTo(targetX, targetY);
    direction = reflectAtEdges(direction, targetX, targetY, set->getWidth(), set->getHeight());
    // Starting from 150, the 151st update leaves -1, and callers remove the bullet once its life
    // is below zero.
    --life;
}
