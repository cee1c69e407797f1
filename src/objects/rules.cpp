/*
 * Moves shots and bonuses on by one step per call and settles what they touch. Firing fills a
 * player slot and raises the ship's shot count, and the player pass lowers that count whenever it
 * empties a slot, so the two must change together. The alien pass turns hits into ship damage,
 * while the bonus pass runs one shared routine over three kinds. All of them reach the ship
 * through a global, which must be set first.
 */
#include "objects/rules.h"

#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>

#include "assets/resources.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "objects/playfield.h"

namespace {
constexpr float playerBulletSpeed = 9.0f;
constexpr float bonusSpeed = 8.0f;  // unused by a bonus, kept for its constructor
constexpr double recoilPush = 2.0;
constexpr int alienBulletDamage = 5;
constexpr int healthBonusGain = 20;
// A missing bonus appears when a draw leaves exactly 1 by its odds.
constexpr int spawnRemainder = 1;
constexpr int healthSpawnOdds = 1000;
constexpr int shootSpawnOdds = 1500;
constexpr int hyperSpawnOdds = 1000;
constexpr int bonusMaxX = 598;  // x in 0..597
constexpr int bonusMaxY = 438;  // y in 0..437

constexpr int healthBonusChannel = 0;
constexpr int shootBonusChannel = 1;
constexpr int hyperBonusChannel = 2;
constexpr int shotChannel = 7;

// Zero loops plays the sound once and -1 sets no time limit. Shots share one fixed channel, so a
// new shot cuts off the sound of the one before.
void playOnce(int channel, Mix_Chunk* chunk) {
    if (soundEnabled) {
        Mix_PlayChannelTimed(channel, chunk, 0, -1);
    }
}

int firstFreeSlot(Bullet* const* slots, int count) {
    for (int i = 0; i < count; ++i) {
        if (slots[i] == nullptr) {
            return i;
        }
    }
    return -1;
}

// A shot pushes the ship backward along its own facing.
void applyRecoil() {
    // At angle 0 the push takes 2 from vx; at 90 it adds 2 to vy, which is down the screen. Sine
    // is added where cosine is subtracted because y grows downward.
    const double radians = static_cast<double>(static_cast<float>(ship->getAngle())) * degreesToRadians;
    ship->setVx(static_cast<float>(static_cast<double>(ship->getVx()) - recoilPush * std::cos(radians)));
    ship->setVy(static_cast<float>(static_cast<double>(ship->getVy()) + recoilPush * std::sin(radians)));
}

void removePlayerBullet(int slot) {
    emptySlot(playerBullets[slot]);
    ship->removeShot();
}

struct BonusKind {
    // A reference to the global pointer, so filling or emptying the slot through it changes the
    // game's own bonus.
    Bonus*& slot;
    SpriteSet* set;
    int spawnOdds;
    void (*pickUp)();
    int channel;
    Mix_Chunk* sound;
};

void updateBonus(const BonusKind& kind) {
    if (kind.slot == nullptr) {
        // With odds of 1000, one remainder in 1000 lets a bonus appear, so the wait averages about
        // a thousand calls with the slot empty.
        if (std::rand() % kind.spawnOdds != spawnRemainder) {
            return;
        }
        kind.slot = new Bonus(kind.set, screen, background, 0, bonusSpeed, bonusSpeed);
        kind.slot->setX(std::rand() % bonusMaxX);
        kind.slot->setY(std::rand() % bonusMaxY);
        // A new bonus is first updated, drawn and tested against the ship on the next call.
        return;
    }
    Bonus* bonus = kind.slot;
    if (!bonus->update()) {
        emptySlot(kind.slot);
        return;
    }
    bonus->moveTo(bonus->getX(), bonus->getY());
    if (bonus->collidesWith(*ship)) {
        kind.pickUp();
        playOnce(kind.channel, kind.sound);
        bonus->erase();
        emptySlot(kind.slot);
    }
}
}  // namespace

void fireShot(SpriteSet* set, int x, int y, int angle) {
    // With a limit of 1, a single shot in flight blocks the next. The larger super shoot limit is
    // still bounded by the free slots.
    if (ship->getShotsInFlight() > ship->getMaxShots() - 1) {
        return;
    }
    // Looking for the slot before creating the bullet spares a dropped shot
    // the wipe its destructor would make at a position it never had.
    const int slot = firstFreeSlot(playerBullets, playerBulletSlots);
    if (slot < 0) {
        return;
    }
    // The sprite's own angle is 0, which selects the first frame; the flight direction is set
    // separately below.
    Bullet* bullet = new Bullet(set, screen, background, 0, playerBulletSpeed, playerBulletSpeed);
    playOnce(shotChannel, shotSound);
    bullet->setX(x);
    bullet->setY(y);
    bullet->setDirection(angle);
    playerBullets[slot] = bullet;
    ship->addShot();
    applyRecoil();
}

void updatePlayerBullets() {
    for (int i = 0; i < playerBulletSlots; ++i) {
        Bullet* bullet = playerBullets[i];
        if (bullet == nullptr) {
            continue;
        }
        bullet->update();
        // Expiry is checked before the aliens, so a shot whose life has run out hits nothing.
        if (bullet->getLife() < 0) {
            removePlayerBullet(i);
            continue;
        }
        for (Alien* alien : aliens) {
            if (alien != nullptr && bullet->collidesWith(*alien)) {
                // The direction is read while the bullet still has its slot. After the removal the
                // pointer must not be used again, hence the break, which also limits a shot to one
                // alien.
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
        // The hit test comes before the life test, so a bullet can still do damage on the very
        // update that ends its life.
        if (bullet->collidesWith(*ship)) {
            // Used up even on an invulnerable ship.
            ship->damage(alienBulletDamage);
        } else if (bullet->getLife() >= 0) {
            continue;
        }
        emptySlot(alienBullets[i]);
    }
}

void updateBonuses() {
    // Built anew on each call, so it picks up the sets and sounds as they are at that moment.
    const BonusKind kinds[] = {
        {healthBonus, healthBonusSet, healthSpawnOdds, [] { ship->addHealth(healthBonusGain); },
         healthBonusChannel, extraHealthSound},
        {shootBonus, shootBonusSet, shootSpawnOdds, [] { ship->startSuperShoot(); }, shootBonusChannel,
         superShootSound},
        {hyperBonus, hyperBonusSet, hyperSpawnOdds, [] { ship->startHyperspace(); }, hyperBonusChannel,
         hyperspaceSound},
    };
    for (const BonusKind& kind : kinds) {
        updateBonus(kind);
    }
}
