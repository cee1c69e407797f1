/*
 * Runs three countdowns beside the sprite: a start sets a timer and its flag, tick lowers all the
 * timers, and one that falls below zero has its flag cleared. Taking damage starts the
 * invulnerable countdown, which in turn blocks further damage and makes draw blink. Thrust and
 * normal images are swapped by changing the set the base class draws from.
 */
#include "objects/Ship.h"

#include <algorithm>

#include "game/hud.h"
#include "game/playfield.h"

namespace {
constexpr int32_t invulnerableFrames = 100;
constexpr int32_t superShootFrames = 500;
constexpr int32_t hyperspaceFrames = 500;
constexpr int32_t normalMaxShots = 1;
constexpr int32_t superMaxShots = 100;
}  // namespace

Ship::Ship(SpriteSet* normalSet, SpriteSet* thrustSet, SDL_Surface* target, SDL_Surface* backdrop, int angle,
           float vx, float vy)
    : Sprite(normalSet, target, backdrop, angle, vx, vy), normalSet(normalSet), thrustSet(thrustSet) {}

void Ship::draw(int atX, int atY) {
    frame = frameAt(angle / degreesPerFrame);
    // Even counts hide the ship and odd ones show it, so it blinks as tick lowers the timer. The
    // erase works at the stored x and y, not at atX and atY.
    const bool hiddenThisFrame = (flags & Invulnerable) != 0 && invulnerableTimer % 2 == 0;
    if (hiddenThisFrame) {
        erase();
    } else {
        blitFrame(atX, atY);
    }
}

void Ship::makeInvulnerable() {
    invulnerableTimer = invulnerableFrames;
    flags |= Invulnerable;
}

void Ship::endInvulnerable() { flags &= ~Invulnerable; }

void Ship::startSuperShoot() {
    superShootTimer = superShootFrames;
    flags |= SuperShoot;
    maxShots = superMaxShots;
}

void Ship::endSuperShoot() {
    flags &= ~SuperShoot;
    maxShots = normalMaxShots;
}

void Ship::startHyperspace() {
    hyperspaceTimer = hyperspaceFrames;
    flags |= HyperspaceReady;
}

void Ship::endHyperspace() { flags &= ~HyperspaceReady; }

void Ship::tick() {
    // The timers run whatever the flags; only a start reloads them.
    --invulnerableTimer;
    --superShootTimer;
    --hyperspaceTimer;
    // Below zero, not at it: a timer set to 100 reaches 0 after 100 ticks and its flag falls on
    // the 101st. An expired timer stays negative, so the end calls repeat on each tick until the
    // next start.
    if (invulnerableTimer < 0) endInvulnerable();
    if (superShootTimer < 0) endSuperShoot();
    if (hyperspaceTimer < 0) endHyperspace();
}

void Ship::damage(int amount) {
    if ((flags & Invulnerable) != 0) {
        return;
    }
    health -= amount;
    makeInvulnerable();
    if (health <= 0) {
        showGameOver();
    }
}

void Ship::addHealth(int amount) { health = std::min(health + amount, fullHealth); }

void Ship::addShot() { ++shotsInFlight; }

void Ship::removeShot() {
    if (shotsInFlight > 0) {
        --shotsInFlight;
    }
}

void Ship::showThrust() { set = thrustSet; }

void Ship::showNormal() { set = normalSet; }
