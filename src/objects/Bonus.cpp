#include "objects/Bonus.h"

namespace {
constexpr int32_t bonusLife = 300;
}  // namespace

Bonus::Bonus(SpriteSet* set, SDL_Surface* target, SDL_Surface* backdrop, int angle, float vx, float vy)
    : Sprite(set, target, backdrop, angle, vx, vy), life(bonusLife) {}

bool Bonus::update() {
    --life;
    if (life < 0) {
        erase();
        return false;
    }
    return true;
}

void Bonus::draw(int atX, int atY) {
    // The animation counts down with the life; frameAt wraps it into the set.
    frame = frameAt(life);
    blitFrame(atX, atY);
}
