#include "game/levels.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "assets/resources.h"
#include "assets/screenDrawing.h"
#include "game/levelTable.h"
#include "game/pacing.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Ship.h"

namespace {
constexpr Sint16 splashX = 250;
constexpr Sint16 splashY = 210;
constexpr Uint32 splashMillis = 1000;

constexpr int shipStartX = 320;
constexpr int shipStartY = 240;
constexpr int shipStartAngle = 90;  // facing up

constexpr int spawnMinX = 42;
constexpr int spawnSpreadX = 556;  // x in 42..597
constexpr int spawnMinY = 42;
constexpr int spawnSpreadY = 396;  // y in 42..437
constexpr double spawnClearance = 200.0;

constexpr int contactDamage = 10;
constexpr int removalScore = 100;
constexpr int levelClearedChannel = 4;

void showSplash() {
    char text[32];
    std::snprintf(text, sizeof text, "Level %d", levelNumber);
    SDL_Surface* rendered = TTF_RenderText_Blended(largeFont, text, white);
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    blitToScreen(rendered, splashX, splashY);
    SDL_Flip(screen);
    gameDelay(splashMillis);
    SDL_FreeSurface(rendered);
}

void resetShip() {
    ship->setX(shipStartX);
    ship->setY(shipStartY);
    ship->setVx(0.0f);
    ship->setVy(0.0f);
    ship->setAngle(shipStartAngle);
    ship->endInvulnerable();
}

double distanceToShip(const Alien& alien) {
    const double dx = static_cast<double>(alien.getX() - ship->getX());
    const double dy = static_cast<double>(alien.getY() - ship->getY());
    return std::sqrt(dx * dx + dy * dy);
}

void placeAwayFromShip(Alien& alien) {
    do {
        alien.setX(std::rand() % spawnSpreadX + spawnMinX);
        alien.setY(std::rand() % spawnSpreadY + spawnMinY);
    } while (distanceToShip(alien) < spawnClearance);
}

void spawnWave() {
    // A game left with Q leaves its wave behind; the new wave replaces it.
    releaseAliens();
    aliens.assign(currentLevel->alienCount > 0 ? currentLevel->alienCount : 0, nullptr);
    const float speed = static_cast<float>(currentLevel->alienSpeed);
    for (Alien*& slot : aliens) {
        Alien* alien = new Alien(alienSet, dumbAlienSet, screen, background, 0, speed, speed);
        assert(alien);
        placeAwayFromShip(*alien);
        alien->setShotSet(alienBulletSet);
        slot = alien;
    }
}

// A rolling alien knocks every chasing one it touches, handing over its
// direction and taking theirs.
void knockChasingAliens(Alien& roller, size_t rollerSlot) {
    for (size_t m = 0; m < aliens.size(); ++m) {
        Alien* other = aliens[m];
        if (m == rollerSlot || other == nullptr || other->getState() != Chasing) {
            continue;
        }
        if (roller.collidesWith(*other)) {
            const int rollerDirection = roller.getDirection();
            roller.setDirection(other->getDirection());
            other->setDirection(rollerDirection);
            other->makeDumb();
        }
    }
}

void advanceLevel() {
    if (soundEnabled) {
        Mix_PlayChannelTimed(levelClearedChannel, excellentWorkSound, 0, -1);
    }
    releaseAliens();
    ++levelNumber;
    currentLevel = nextLevelRecord(currentLevel);
    startLevel();
}
}  // namespace

void startLevel() {
    showSplash();
    resetShip();
    emptySlot(healthBonus);
    emptySlot(shootBonus);
    emptySlot(hyperBonus);
    downHeld = false;
    rightHeld = false;
    leftHeld = false;
    upHeld = false;
    ship->showNormal();
    shipTargetX = shipStartX;
    shipTargetY = shipStartY;
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    spawnWave();
    emptyBulletSlots();
    ship->setShotsInFlight(0);
    drainEvents();
}

void updateAliens() {
    for (size_t l = 0; l < aliens.size(); ++l) {
        Alien* alien = aliens[l];
        if (alien == nullptr) {
            continue;
        }
        if (alien->update()) {
            if (alien->collidesWith(*ship)) {
                ship->damage(contactDamage);
            }
            if (alien->getState() == Dumb) {
                knockChasingAliens(*alien, l);
            }
            continue;
        }
        ship->setScore(ship->getScore() + removalScore);
        emptySlot(aliens[l]);
        if (levelCleared()) {
            advanceLevel();
            return;
        }
    }
}

bool levelCleared() {
    for (const Alien* alien : aliens) {
        if (alien != nullptr) {
            return false;
        }
    }
    return true;
}

void drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}
