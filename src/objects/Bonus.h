#pragma once
#include "objects/Sprite.h"

// A pick-up that stands still, animates with its life and expires when the
// life runs out.
class Bonus final : public Sprite {
public:
    Bonus(SpriteSet* set, SDL_Surface* target, SDL_Surface* backdrop, int angle, float vx, float vy);

    // False once expired; the bonus has then wiped itself.
    bool update();
    void draw(int x, int y) override;

    int getLife() const { return life; }

private:
    int32_t life;
};
