#pragma once
#include "objects/Sprite.h"

// Nearest whole number, halves away from zero; 0 for anything not above or
// below zero (NaN included).
double roundHalfAway(double d);

// One whole-pixel step of a bullet or a rolling alien: per-axis speeds along
// `direction` degrees, already turned into screen offsets (y grows downward).
struct RollStep {
    int dx;
    int dy;
};
RollStep rollStep(float vx, float vy, int direction);

// The direction after a step that ended at (x, y) for a w x h sprite: mirrored
// at the top or bottom, then at the left or right edge.
int reflectAtEdges(int direction, int x, int y, int w, int h);

// A shot of either side: flies straight, ricochets off the edges, and loses
// one of its life with each update.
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
