#pragma once
#include "objects/Sprite.h"

enum AlienState : int32_t { Chasing = 0, Dumb = 1 };

// An enemy: chases the ship and fires at random until a bullet knocks it
// dumb; then it rolls and bounces until its roll time is over.
class Alien final : public Sprite {
public:
    Alien(SpriteSet* normalSet, SpriteSet* dumbSet, SDL_Surface* target, SDL_Surface* backdrop, int angle,
          float maxVx, float maxVy);
    ~Alien();

    // False when a dumb alien's roll is over; the owner deletes it then.
    bool update();
    void fire();
    void makeDumb();

    SpriteSet* getNormalSet() const { return normalSet; }
    void setNormalSet(SpriteSet* s) { normalSet = s; }
    SpriteSet* getDumbSet() const { return dumbSet; }
    void setDumbSet(SpriteSet* s) { dumbSet = s; }
    int getState() const { return state; }
    void setState(int s) { state = s; }
    int getDirection() const { return direction; }
    void setDirection(int d) { direction = d; }
    SpriteSet* getShotSet() const { return shotSet; }
    void setShotSet(SpriteSet* s) { shotSet = s; }
    int getDumbTimer() const { return dumbTimer; }
    int getFireCountdown() const { return fireCountdown; }
    void setFireCountdown(int c) { fireCountdown = c; }

private:
    SpriteSet* normalSet;
    SpriteSet* dumbSet;
    int32_t state = Chasing;
    int32_t direction = 0;
    SpriteSet* shotSet = nullptr;
    int32_t dumbTimer = 0;
    int32_t fireCountdown = 0;
};

// rand() "mod" n as the aliens use it: r itself when n is 0, otherwise the
// remainder of r by |n|.
int randomMod(int r, int n);
