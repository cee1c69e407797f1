/*
 * Advances play by one frame: input, erasing the objects at their old places, movement and
 * collisions kind by kind, then the HUD, the flip and the wait. Erasing comes before the moves
 * because a later wipe would cut into sprites already drawn in this frame. The passes share the
 * slots of the world, where null means no object, and a pass that removes an object nulls its slot
 * so that later passes skip it.
 */
#include "game/playFrame.h"

#include <cstdlib>

#include "assets/SpriteSet.h"
#include "assets/resources.h"
#include "game/controls.h"
#include "game/hud.h"
#include "game/levels.h"
#include "game/objectTables.h"
#include "game/pacing.h"
#include "game/playfield.h"
#include "game/sound.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"

Sint32 frameDeadline = 0;

void playFrame() {
    // Taken before any work, so the time the frame uses comes off the wait: 12 ms of work leave 18
    // of the 30.
    frameDeadline = static_cast<Sint32>(SDL_GetTicks() + framePeriodMs);
    pollPlayEvents();
    // The jump's frame neither turns nor thrusts the ship.
    if (!hyperspaceJumped) {
        steerShip();
    }
    restoreHudBands();
    eraseObjects();
    updatePlayerBullets();
    updateAlienBullets();
    updateBonuses();
    moveShip();
    updateAliens();
    drawHudText();
    drawHudIcons();
    // Stays set until steering and moveShip have both read it. Cleared earlier, it would let
    // moveShip replace the jump's target with one computed from the velocity.
    hyperspaceJumped = false;
    SDL_Flip(screen);
    gameDelay(timeLeftInFrame());
}

// Input.

bool pollPlayEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (handlePlayEvent(event)) {
            return true;
        }
    }
    return false;
}

// Erasing: the screen is never cleared in play.

void restoreHudBands() {
    for (const int bandY : {0, bottomBandY}) {
        // One rectangle serves as source and destination because background and screen share
        // coordinates. SDL may write the clipped area back into it, so each band gets its own.
        SDL_Rect band{0, static_cast<Sint16>(bandY), playfieldWidth, hudBandHeight};
        SDL_BlitSurface(background, &band, screen, &band);
    }
}

void eraseObjects() {
    forEachObject([](Sprite& sprite) { sprite.erase(); });
}

// The bullets.

namespace {
constexpr int alienBulletDamage = 5;

// Used for expiry and hits alike, so that within a frame no player bullet goes without the ship
// being told through removeShot.
void removePlayerBullet(int slot) {
    emptySlot(playerBullets[slot]);
    ship->removeShot();
}
}  // namespace

void updatePlayerBullets() {
    for (int i = 0; i < playerBulletSlots; ++i) {
        Bullet* bullet = playerBullets[i];
        if (bullet == nullptr) {
            continue;
        }
        bullet->update();
        if (bullet->getLife() < 0) {
            removePlayerBullet(i);
            continue;
        }
        for (Alien* alien : aliens) {
            if (alien != nullptr && bullet->collidesWith(*alien)) {
                // The direction is copied while the bullet still exists; after the removal its
                // pointer dangles, and the break keeps it from being tested again. One bullet thus
                // hits one alien, the first in slot order. A dumb alien can be hit too, which
                // restarts its roll.
                alien->setDirection(bullet->getDirection());
                removePlayerBullet(i);
                alien->makeDumb();
                break;
            }
        }
    }
}

void updateAlienBullets() {
    for (int i = 0; i < alienBulletSlots; ++i) {
        Bullet* bullet = alienBullets[i];
        if (bullet == nullptr) {
            continue;
        }
        bullet->update();
        // The hit is tested before the life, so a bullet can still strike on its last update. A
        // hit and an expired life both reach the removal below; a live miss skips it.
        if (bullet->collidesWith(*ship)) {
            // Used up even on an invulnerable ship.
            ship->damage(alienBulletDamage);
        } else if (bullet->getLife() >= 0) {
            continue;
        }
        emptySlot(alienBullets[i]);
    }
}

// The bonuses.

namespace {
// A bonus stands still; it is made with the speeds every object's
// constructor takes.
constexpr float bonusSpeed = 8.0f;
constexpr int healthBonusGain = 20;
// A missing bonus appears when a draw leaves exactly spawnRemainder by its
// odds.
constexpr int spawnRemainder = 1;
// One remainder in 1000 makes the bonus appear, so a missing one takes about 1000 frames on
// average, or 30 seconds at 30 ms each; odds of 1500 give about 45 seconds.
constexpr int healthSpawnOdds = 1000;
constexpr int shootSpawnOdds = 1500;
constexpr int hyperSpawnOdds = 1000;

// The per-kind data that lets one routine serve the three bonuses. The slot is a reference to the
// global pointer, so filling or emptying it changes the world itself.
struct BonusKind {
    Bonus*& slot;
    SpriteSet* set;
    int spawnOdds;
    void (*pickUp)();
    MixerChannel channel;
    Mix_Chunk* sound;
};

void updateBonus(const BonusKind& kind) {
    if (kind.slot == nullptr) {
        if (std::rand() % kind.spawnOdds != spawnRemainder) {
            return;
        }
        kind.slot = new Bonus(kind.set, screen, background, 0, bonusSpeed, bonusSpeed);
        // fieldEndX is 42 + 556 = 598, so x falls in 0 to 597, and y likewise in 0 to 437. Ageing
        // and the pick-up test start on the next frame.
        kind.slot->setX(std::rand() % fieldEndX);
        kind.slot->setY(std::rand() % fieldEndY);
        return;
    }
    Bonus* bonus = kind.slot;
    if (!bonus->update()) {
        emptySlot(kind.slot);
        return;
    }
    // The position is unchanged on purpose: eraseObjects wiped the bonus earlier in the frame, and
    // this call draws it again.
    bonus->moveTo(bonus->getX(), bonus->getY());
    if (bonus->collidesWith(*ship)) {
        kind.pickUp();
        playEffect(kind.channel, kind.sound);
        // Bonus has no wiping destructor of its own, as Bullet and Alien have, so the picture just
        // drawn must be erased before the delete.
        bonus->erase();
        emptySlot(kind.slot);
    }
}
}  // namespace

void updateBonuses() {
    const BonusKind kinds[] = {
        {healthBonus, healthBonusSet, healthSpawnOdds, [] { ship->addHealth(healthBonusGain); },
         HealthBonusChannel, extraHealthSound},
        {shootBonus, shootBonusSet, shootSpawnOdds, [] { ship->startSuperShoot(); }, ShootBonusChannel,
         superShootSound},
        {hyperBonus, hyperBonusSet, hyperSpawnOdds, [] { ship->startHyperspace(); }, HyperBonusChannel,
         hyperspaceSound},
    };
    for (const BonusKind& kind : kinds) {
        updateBonus(kind);
    }
}

// The ship.

namespace {
// The velocity moves the ship by whole pixels only, truncated toward zero: a
// speed below one pixel per frame does not move it, and no fraction is kept.
int wholePixels(float velocity) { return static_cast<int>(velocity); }

// Keeps a target inside 0..limit, reversing the velocity at either end.
void bounce(int& target, float& velocity, int limit) {
    if (target < 0) {
        target = 0;
        velocity = -velocity;
    } else if (target >= limit) {
        // Reaching the limit exactly already counts as a bounce. With limit 600 and velocity 6, a
        // target of 604 becomes 600 and the velocity -6, so the next target is 594.
        target = limit;
        velocity = -velocity;
    }
}
}  // namespace

void moveShip() {
    if (!hyperspaceJumped) {
        shipTargetX = ship->getX() + wholePixels(ship->getVx());
        shipTargetY = ship->getY() + wholePixels(ship->getVy());
    }
    ship->tick();
    const SpriteSet* set = ship->getSet();
    float vx = ship->getVx();
    float vy = ship->getVy();
    bounce(shipTargetX, vx, playfieldWidth - set->getWidth());
    bounce(shipTargetY, vy, playfieldHeight - set->getHeight());
    ship->setVx(vx);
    ship->setVy(vy);
    ship->moveTo(shipTargetX, shipTargetY);
}

// The aliens.

namespace {
constexpr int contactDamage = 10;
constexpr int removalScore = 100;

// A rolling alien knocks every chasing one it touches, handing over its
// direction and taking theirs.
void knockChasingAliens(Alien& roller, size_t rollerSlot) {
    for (size_t m = 0; m < aliens.size(); ++m) {
        Alien* other = aliens[m];
        if (m == rollerSlot || other == nullptr || other->getState() != Chasing) {
            continue;
        }
        if (roller.collidesWith(*other)) {
            // The roller's direction changes with each knock, so the next alien gets the previous
            // one's. A roller at 90 touching aliens at 10 and then 200 leaves them at 90 and 10
            // and rolls on at 200.
            const int rollerDirection = roller.getDirection();
            roller.setDirection(other->getDirection());
            other->setDirection(rollerDirection);
            other->makeDumb();
        }
    }
}
}  // namespace

void updateAliens() {
    for (size_t l = 0; l < aliens.size(); ++l) {
        Alien* alien = aliens[l];
        if (alien == nullptr) {
            continue;
        }
        if (alien->update()) {
            if (alien->collidesWith(*ship)) {
                // Applied on each frame of contact, by chasing and rolling aliens alike, so a
                // lasting touch repeats it.
                ship->damage(contactDamage);
            }
            if (alien->getState() == Dumb) {
                // A knocked alien in a higher slot already rolls in this same pass and can knock
                // others; one in a lower slot starts on the next frame.
                knockChasingAliens(*alien, l);
            }
            continue;
        }
        ship->setScore(ship->getScore() + removalScore);
        // The slot is nulled rather than taken out of the vector, which keeps the indices of this
        // loop valid.
        emptySlot(aliens[l]);
        if (levelCleared()) {
            advanceLevel();
            // advanceLevel starts the next wave; going on would update its new aliens in the
            // middle of the old wave's pass.
            return;
        }
    }
}

// The wait.

Uint32 timeLeftInFrame() {
    const Sint32 now = static_cast<Sint32>(SDL_GetTicks());
    if (frameDeadline > now) {
        // Unsigned subtraction: the true gap, without signed overflow.
        return static_cast<Uint32>(frameDeadline) - static_cast<Uint32>(now);
    }
    return 0;
}
