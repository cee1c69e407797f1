#pragma once
#include "objects/Sprite.h"

// Nearest whole number, halves away from zero; 0 for anything not above or
// below zero (NaN included).
double roundHalfAway(double d);

// A shot of either side: flies straight, ricochets off the edges, and lives
// 150 updates.
class Bullet final : public Sprite {
public:
    Bullet(SpriteSet* set, SDL_Surface* target, SDL_Surface* backdrop, int angle, float vx, float vy);
    ~Bullet();

    void update();

    int getDirection() const { return direction; }
    void setDirection(int d) { direction = d; }
    int getLife() const { return life; }

private:
    int32_t direction = 0;
    int32_t life;
};
