/*
 * Starts levels, tells when one is won and moves on to the next. startLevel() shows the splash,
 * puts the ship and input back to their starting state, and fills the alien table from
 * currentLevel. A level is cleared once every alien slot is null; advanceLevel() then steps the
 * number and record and starts again. The ship, sprite sets and level table must exist beforehand.
 */
#include "game/levels.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "assets/resources.h"
#include "assets/screenDrawing.h"
#include "game/events.h"
#include "game/levelTable.h"
#include "game/objectTables.h"
#include "game/pacing.h"
#include "game/playfield.h"
#include "game/sound.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Ship.h"

namespace {
constexpr Sint16 splashX = 250;
constexpr Sint16 splashY = 210;
constexpr Uint32 splashMillis = 1000;

constexpr double spawnClearance = 200.0;

// Blocks for the length of the splash; the text stays on screen until startLevel() repaints the
// background.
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

// Measured between the two objects' stored positions, not between the centres of their images.
double distanceToShip(const Alien& alien) {
    const double dx = static_cast<double>(alien.getX() - ship->getX());
    const double dy = static_cast<double>(alien.getY() - ship->getY());
    return std::sqrt(dx * dx + dy * dy);
}

// Draws random positions until one is far enough away. Offsets of 120 and 160 give exactly 200,
// which is accepted.
void placeAwayFromShip(Alien& alien) {
    do {
        alien.setX(std::rand() % fieldSpreadX + fieldMargin);
        alien.setY(std::rand() % fieldSpreadY + fieldMargin);
    } while (distanceToShip(alien) < spawnClearance);
}

void spawnWave() {
    // A game left with Q leaves its wave behind; the new wave replaces it.
    releaseAliens();
    // The old aliens must be released first, since this overwrites their pointers. A negative
    // count is taken as zero, because the vector's size is unsigned.
    aliens.assign(currentLevel->alienCount > 0 ? currentLevel->alienCount : 0, nullptr);
    const float speed = static_cast<float>(currentLevel->alienSpeed);
    for (Alien*& slot : aliens) {
        // The one level speed is passed for both speed arguments.
        Alien* alien = new Alien(alienSet, dumbAlienSet, screen, background, 0, speed, speed);
        assert(alien);
        placeAwayFromShip(*alien);
        alien->setShotSet(alienBulletSet);
        slot = alien;
    }
}
}  // namespace

// The order matters: the ship returns to its start before the wave is spawned, because alien
// placement measures the distance to it.
void startLevel() {
    showSplash();
    resetShip();
    emptySlot(healthBonus);
    emptySlot(shootBonus);
    emptySlot(hyperBonus);
    // A key released during the splash has its event discarded by drainEvents() below, so a flag
    // left set would go on steering the ship.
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
    // Goes with the emptied bullet slots: fireShot() checks this count against the limit, and
    // leftover shots would use up the new level's allowance.
    ship->setShotsInFlight(0);
    drainEvents();
}

// An empty table also counts as cleared.
bool levelCleared() {
    for (const Alien* alien : aliens) {
        if (alien != nullptr) {
            return false;
        }
    }
    return true;
}

void advanceLevel() {
    playEffect(LevelClearedChannel, excellentWorkSound);
    releaseAliens();
    ++levelNumber;
    // On the last record this changes nothing, so the level number keeps rising while the settings
    // stay the same.
    currentLevel = nextLevelRecord(currentLevel);
    startLevel();
}
