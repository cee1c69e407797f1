/*
 * Keeps the ship's timed states as flag bits with a countdown beside each. A start call sets bit
 * and timer together, and tick has to be called for the state to run out. The plain setters store
 * their value unchecked and leave the timers alone.
 */
#pragma once
#include "game/playfield.h"
#include "objects/Sprite.h"

// One bit each, so states can combine: 5 is Invulnerable together with HyperspaceReady.
enum ShipFlag : int32_t { Invulnerable = 1, SuperShoot = 2, HyperspaceReady = 4 };

// The player's ship: health, score, shots in flight and three timed states.
class Ship final : public Sprite {
public:
    Ship(SpriteSet* normalSet, SpriteSet* thrustSet, SDL_Surface* target, SDL_Surface* backdrop, int angle,
         float vx, float vy);

    void draw(int x, int y) override;

    void makeInvulnerable();
    void endInvulnerable();
    void startSuperShoot();
    void endSuperShoot();
    void startHyperspace();
    void endHyperspace();
    void tick();
    void damage(int amount);
    void addHealth(int amount);
    void addShot();
    void removeShot();
    void showThrust();
    void showNormal();

    int getHealth() const { return health; }
    void setHealth(int v) { health = v; }
    int getFlags() const { return flags; }
    void setFlags(int v) { flags = v; }
    int getShotsInFlight() const { return shotsInFlight; }
    void setShotsInFlight(int v) { shotsInFlight = v; }
    int getMaxShots() const { return maxShots; }
    // Holds only until a tick finds the super shoot timer below zero, which puts the limit back to
    // 1.
    void setMaxShots(int v) { maxShots = v; }
    int getScore() const { return score; }
    void setScore(int v) { score = v; }
    int getInvulnerableTimer() const { return invulnerableTimer; }
    int getSuperShootTimer() const { return superShootTimer; }
    int getHyperspaceTimer() const { return hyperspaceTimer; }

private:
    int32_t invulnerableTimer = 0;
    int32_t superShootTimer = 0;
    int32_t hyperspaceTimer = 0;
    int32_t health = fullHealth;
    int32_t flags = 0;
    int32_t shotsInFlight = 0;
    int32_t maxShots = 1;
    int32_t score = 0;
    // showNormal and showThrust copy one of these pointers into the base's set; the ship deletes
    // neither.
    SpriteSet* normalSet;
    SpriteSet* thrustSet;
};
