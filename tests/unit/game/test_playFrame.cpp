/*
 * Checks the per-frame rules of play: firing, the player and alien bullet passes, and the
 * spawning, pick-up, expiry and sounds of bonuses. The tests work on shared global state: the
 * ship, the pointer tables of bullets and aliens, the three bonus slots and the screen surface. A
 * typical case empties the slots it uses, puts objects at chosen coordinates, runs one pass such
 * as updatePlayerBullets or updateBonuses, then reads the globals back. An empty slot is a null
 * pointer, so removal is checked by comparing the slot with nullptr. Cases in a table share one
 * world, which is why the loops reset what an earlier case may have changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "assets/SpriteSet.h"
#include "assets/resources.h"
#include "game/controls.h"
#include "game/levelTable.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "scores/highScores.h"
#include "support/playWorld.h"
#include "support/sdlTestEnvironment.h"

namespace {
// Offset from the ship's position to the point where its shots start, added to both x and y
// whatever the angle. A ship at (300, 200) fires from (319, 219).
constexpr int muzzle = 19;
constexpr int bonusSize = fixture::bonusSize;

class RulesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this world is fresh per test but
    // not per table row.
    PlayWorld world{"rules"};

    void placeShip(int x, int y, int angle) {
        ship->setX(x);
        ship->setY(y);
        ship->setAngle(angle);
    }

    // Calls fireShot with the ship's current position and angle, so placeShip has to come first
    // when a test depends on where the shot starts.
    void pressFire() { fireShot(bulletSet, ship->getX() + muzzle, ship->getY() + muzzle, ship->getAngle()); }

    // Counts occupied slots in the table itself, independently of the ship's own shots-in-flight
    // counter, so a test can check that the two move together.
    static int playerBulletCount() {
        int count = 0;
        for (const Bullet* bullet : playerBullets) count += bullet != nullptr ? 1 : 0;
        return count;
    }
};

// ---------------------------------------------------------------- the shot

struct ShotCase {
    const char* name;
    int angle;
    bool superShoot;
    bool oneAlreadyInFlight;
    int presses;
    // Compared both with the growth of the bullet table and with the growth of the shots-in-flight
    // counter.
    int expectedNewBullets;
    // Recoil pushes against the facing by 2 per shot fired. Screen y grows downward, so a shot at
    // angle 90 flies up the screen and gives the ship a vy of +2.
    float expectedVx;
    float expectedVy;
};

// Without super shoot one bullet in flight refuses the next press, so two presses give one bullet
// and a vx of -2. Under super shoot both presses count and the recoil adds up to -4. A refused
// press must leave velocity, table and counter as they were.
TEST_F(RulesTest, FireShotMakesBulletsAndRecoilOnlyWithinTheShotLimit) {
    const ShotCase cases[] = {
        {"angle 0 from rest", 0, false, false, 1, 1, -2.0f, 0.0f},
        {"angle 90 from rest", 90, false, false, 1, 1, 0.0f, 2.0f},
        {"angle 180 from rest", 180, false, false, 1, 1, 2.0f, 0.0f},
        {"second press without super shoot", 0, false, false, 2, 1, -2.0f, 0.0f},
        {"bullet in flight blocks the press", 0, false, true, 1, 0, 0.0f, 0.0f},
        {"two presses under super shoot", 0, true, false, 2, 2, -4.0f, 0.0f},
        {"super shoot with one in flight", 270, true, true, 1, 1, 0.0f, -2.0f},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken by reference so that the null reaches the table. A copy would leave a dangling
        // pointer in the slot.
        for (Bullet*& slot : playerBullets) {
            delete slot;
            slot = nullptr;
        }
        placeShip(300, 200, c.angle);
        ship->setVx(0.0f);
        ship->setVy(0.0f);
        ship->setShotsInFlight(0);
        c.superShoot ? ship->startSuperShoot() : ship->endSuperShoot();
        if (c.oneAlreadyInFlight) {
            // The blocking bullet sits in slot 0, far from the ship, and the counter is set by
            // hand to agree with it.
            world.putPlayerBullet(0, 10, 100, 0);
            ship->setShotsInFlight(1);
        }
        const int before = playerBulletCount();
        const int inFlightBefore = ship->getShotsInFlight();

        for (int press = 0; press < c.presses; ++press) pressFire();

        EXPECT_EQ(playerBulletCount() - before, c.expectedNewBullets);
        EXPECT_EQ(ship->getShotsInFlight() - inFlightBefore, c.expectedNewBullets);
        EXPECT_NEAR(ship->getVx(), c.expectedVx, 1e-6);
        EXPECT_NEAR(ship->getVy(), c.expectedVy, 1e-6);

        // Every new bullet starts at the muzzle, flies along the facing and
        // makes its first 9-pixel move in the same frame's pass.
        const int firstNew = c.oneAlreadyInFlight ? 1 : 0;
        for (int slot = firstNew; slot < firstNew + c.expectedNewBullets; ++slot) {
            ASSERT_NE(playerBullets[slot], nullptr);
            EXPECT_EQ(playerBullets[slot]->getX(), 300 + muzzle);
            EXPECT_EQ(playerBullets[slot]->getY(), 200 + muzzle);
            EXPECT_EQ(playerBullets[slot]->getDirection(), c.angle);
        }
        updatePlayerBullets();
        // Degrees to radians. At angle 90 the expected point after one step is (319, 210): the
        // cosine term rounds to 0 and the sine term takes 9 off y.
        const double radians = c.angle * 0.017453292519943295;
        for (int slot = firstNew; slot < firstNew + c.expectedNewBullets; ++slot) {
            EXPECT_EQ(playerBullets[slot]->getX(),
                      300 + muzzle + static_cast<int>(std::lround(9 * std::cos(radians))));
            EXPECT_EQ(playerBullets[slot]->getY(),
                      200 + muzzle - static_cast<int>(std::lround(9 * std::sin(radians))));
        }
    }
}

// Super shoot and a zero counter remove the shot limit as a reason for refusal, which leaves the
// full table as the cause.
TEST_F(RulesTest, AFullBulletTableDropsTheShotWithoutCountOrRecoil) {
    for (int slot = 0; slot < playerBulletSlots; ++slot) {
        world.putPlayerBullet(slot, 100, 100, 0);
    }
    placeShip(300, 200, 0);
    ship->startSuperShoot();
    ship->setShotsInFlight(0);  // the limit would allow a shot; the table does not

    pressFire();

    EXPECT_EQ(ship->getShotsInFlight(), 0);
    EXPECT_EQ(ship->getVx(), 0.0f);
    // The slots were all filled above, so no null check is needed. An x of 100 shows that no slot
    // was overwritten by a shot from 319.
    for (const Bullet* bullet : playerBullets) {
        EXPECT_EQ(bullet->getX(), 100);
    }
}

// ------------------------------------------------------ player bullet pass

struct HitCase {
    const char* name;
    std::vector<size_t> alienSlots;  // all standing at (200, 200)
    bool bulletAtEndOfLife;
    bool alienAlreadyRolling;
    int bulletDirection;
    int expectedStruckSlot;  // -1: none
};

// Two aliens at the same spot show that slot order decides: with slots 1 and 2 overlapping, slot 1
// is struck and slot 2 keeps chasing in direction 90. The bullet is used up by the first hit.
TEST_F(RulesTest, APlayerBulletStrikesAtMostTheFirstAlienItOverlaps) {
    const HitCase cases[] = {
        {"overlapping two aliens strikes the lower slot", {1, 2}, false, false, 45, 1},
        {"lone alien", {3}, false, false, 45, 3},
        {"bullet at the end of its life is gone before the test", {0}, true, false, 45, -1},
        {"rolling alien takes the new direction and a fresh roll", {0}, false, true, 45, 0},
        {"struck alien rolls the bullet's way", {0}, false, false, 180, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Alien*& alien : aliens) {
            delete alien;
            alien = nullptr;
        }
        // Parks the ship well away from the aliens at (200, 200).
        placeShip(560, 400, 0);
        for (size_t slot : c.alienSlots) {
            Alien* alien = world.putAlien(slot, 200, 200);
            alien->setDirection(90);
            if (c.alienAlreadyRolling) {
                alien->makeDumb();
                // Ten updates move the roll on from its start, so a full dumb timer after the hit
                // can only come from a new roll. The position is set again afterwards because
                // updating may have moved the alien.
                for (int i = 0; i < 10; ++i) alien->update();
                alien->setX(200);
                alien->setY(200);
            }
        }
        Bullet* bullet = world.putPlayerBullet(4, 0, 0, c.bulletDirection);
        if (c.bulletAtEndOfLife) {
            // A bullet lives for 150 updates. Aging it moves it too, so its real starting point is
            // set only afterwards.
            for (int i = 0; i < 150; ++i) bullet->update();
            ASSERT_EQ(bullet->getLife(), 0);
        }
        // One step of 9 along the direction lands the bullet inside the aliens.
        const double radians = c.bulletDirection * 0.017453292519943295;
        bullet->setDirection(c.bulletDirection);
        // Steps back from (220, 220) with the same rounding the move uses. For direction 45, 9 *
        // cos is about 6.36 and rounds to 6, so the bullet starts at (214, 226) and lands on (220,
        // 220).
        bullet->setX(220 - static_cast<int>(std::lround(9 * std::cos(radians))));
        bullet->setY(220 + static_cast<int>(std::lround(9 * std::sin(radians))));
        ship->setShotsInFlight(1);

        updatePlayerBullets();

        EXPECT_EQ(playerBullets[4], nullptr) << "struck or expired, the bullet is gone";
        // The counter has to drop for an expired bullet as well as for a striking one, otherwise
        // the ship would stay blocked from firing.
        EXPECT_EQ(ship->getShotsInFlight(), 0);
        for (size_t slot : c.alienSlots) {
            // The slot is cast to int so that the -1 for "none" compares as a negative number and
            // matches no slot.
            const bool struck = static_cast<int>(slot) == c.expectedStruckSlot;
            SCOPED_TRACE(slot);
            const bool rolling = struck || c.alienAlreadyRolling;
            EXPECT_EQ(aliens[slot]->getState(), rolling ? Dumb : Chasing);
            EXPECT_EQ(aliens[slot]->getDirection(), struck ? c.bulletDirection : 90);
            if (struck) {
                EXPECT_EQ(aliens[slot]->getDumbTimer(), currentLevel->dumbFrames);
                // The same positive value is expected for directions 45 and 180, so a rolling
                // alien's vx holds its speed along the direction, not a signed horizontal part.
                EXPECT_EQ(aliens[slot]->getVx(), static_cast<float>(currentLevel->dumbSpeed));
            }
        }
    }
}

// A miss costs the bullet one step and one unit of life: x goes from 100 to 109 and life from 150
// to 149. The counter stays at 1 because the bullet is still flying.
TEST_F(RulesTest, ABulletThatMissesFliesOn) {
    world.putAlien(0, 400, 400);
    placeShip(560, 20, 0);
    world.putPlayerBullet(0, 100, 100, 0);
    ship->setShotsInFlight(1);

    updatePlayerBullets();

    ASSERT_NE(playerBullets[0], nullptr);
    EXPECT_EQ(playerBullets[0]->getX(), 109);
    EXPECT_EQ(playerBullets[0]->getLife(), 149);
    EXPECT_EQ(ship->getShotsInFlight(), 1);
    EXPECT_EQ(aliens[0]->getState(), Chasing);
}

// ------------------------------------------------------- alien bullet pass

TEST_F(RulesTest, AlienBulletsAroundTheInvulnerability) {
    placeShip(300, 200, 90);
    // Exactly two hits of 5, so the second effective hit ends the game.
    ship->setHealth(10);
    ship->setScore(1234);
    // Direction 0: one step of 9 brings the bullet to x 310, inside the ship.
    const auto bulletOnShip = [&](int slot) { world.putAlienBullet(slot, 301, 217, 0); };

    bulletOnShip(0);
    updateAlienBullets();
    EXPECT_EQ(ship->getHealth(), 5);
    EXPECT_TRUE(ship->getFlags() & Invulnerable);
    EXPECT_EQ(alienBullets[0], nullptr);

    // 50 ticks after the hit the ship must still be invulnerable.
    for (int frame = 0; frame < 50; ++frame) ship->tick();
    bulletOnShip(0);
    updateAlienBullets();
    EXPECT_EQ(ship->getHealth(), 5) << "ignored while invulnerable";
    EXPECT_EQ(alienBullets[0], nullptr) << "used up all the same";

    // Continues the count from 50, making 101 ticks in total since the first hit.
    for (int frame = 50; frame < 101; ++frame) ship->tick();
    ASSERT_FALSE(ship->getFlags() & Invulnerable);
    // Slots are handled in ascending order: the bullet in slot 5 takes the last 5 health and
    // triggers game over, which records the score of 1234 and resets it to 0. The one in slot 9 is
    // then removed without taking health below 0.
    bulletOnShip(5);
    bulletOnShip(9);
    updateAlienBullets();
    EXPECT_EQ(ship->getHealth(), 0) << "the second bullet of the pass meets the fresh invulnerability";
    EXPECT_EQ(alienBullets[5], nullptr);
    EXPECT_EQ(alienBullets[9], nullptr);
    EXPECT_EQ(gameState, Menu) << "game over ran inside the pass";
    EXPECT_EQ(ship->getScore(), 0);
    EXPECT_EQ(highScores[0]->score, 1234);
}

struct ExpiryCase {
    const char* name;
    bool atEndOfLife;
    bool landsOnShip;
    bool expectRemoved;
    int expectedHealth;
};

// Unlike a player bullet, which expires before the overlap test, an alien bullet is still tested
// against the ship after the move that ends its life.
TEST_F(RulesTest, AlienBulletExpiryAndTheLastMove) {
    const ExpiryCase cases[] = {
        {"young bullet away from the ship flies on", false, false, false, fullHealth},
        {"bullet at the end of its life away from the ship is removed", true, false, true, fullHealth},
        {"young bullet on the ship hits", false, true, true, fullHealth - 5},
        {"the move that ends its life can still hit", true, true, true, fullHealth - 5},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.name);
        placeShip(300, 200, 90);
        ship->setHealth(fullHealth);
        // A hit in the previous case leaves the ship invulnerable, which would hide the damage in
        // this one.
        ship->endInvulnerable();
        Bullet* bullet = world.putAlienBullet(7, 0, 0, 0);
        if (c.atEndOfLife) {
            for (int i = 0; i < 150; ++i) bullet->update();
        }
        bullet->setDirection(0);
        bullet->setX(c.landsOnShip ? 301 : 20);
        bullet->setY(c.landsOnShip ? 217 : 100);

        updateAlienBullets();

        EXPECT_EQ(alienBullets[7] == nullptr, c.expectRemoved);
        EXPECT_EQ(ship->getHealth(), c.expectedHealth);
    }
}

// ----------------------------------------------------------------- bonuses

// The first seed from 1 on whose first rand() leaves `remainder` by `modulus`.
unsigned seedWithFirstRemainder(int modulus, int remainder) {
    // Tries seeds in turn, so it doesn't depend on the particular rand() of the C library. The
    // remainder must lie between 0 and modulus - 1, or the loop would not end. The generator is
    // left one draw in, so callers seed it again with the result.
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % modulus == remainder) {
            return seed;
        }
    }
}

struct SpawnCase {
    const char* name;
    Bonus** slot;
    int modulus;
    int remainder;
    bool expectSpawn;
};

// Shoot bonuses draw by 1500 and the other two by 1000, so the neighbouring remainders and 1001
// pin down both the modulus and the value that spawns.
TEST_F(RulesTest, ABonusSpawnsOnlyOnARemainderOfExactlyOne) {
    const SpawnCase cases[] = {
        {"health on 1", &healthBonus, 1000, 1, true},
        {"health on 0", &healthBonus, 1000, 0, false},
        {"health on 2", &healthBonus, 1000, 2, false},
        {"shoot on 1", &shootBonus, 1500, 1, true},
        {"shoot on 1001, which is 1 by 1000", &shootBonus, 1500, 1001, false},
        {"hyper on 1", &hyperBonus, 1000, 1, true},
        {"hyper on 0", &hyperBonus, 1000, 0, false},
    };
    const struct {
        Bonus** slot;
        SpriteSet** set;
        Uint32 colour;
    } kinds[] = {{&healthBonus, &healthBonusSet, fixture::healthBonusColour},
                 {&shootBonus, &shootBonusSet, fixture::shootBonusColour},
                 {&hyperBonus, &hyperBonusSet, fixture::hyperBonusColour}};
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The other two kinds stand on the field, so only this kind draws.
        Uint32 colour = 0;
        for (const auto& kind : kinds) {
            delete *kind.slot;
            *kind.slot = nullptr;
            if (kind.slot != c.slot) {
                world.putBonus(*kind.slot, *kind.set, 600, 440);
            } else {
                colour = kind.colour;
            }
        }
        // Wipes what earlier cases drew, so that the colour counts below belong to this case.
        SDL_BlitSurface(background, nullptr, screen, nullptr);
        placeShip(0, 0, 0);

        const unsigned seed = seedWithFirstRemainder(c.modulus, c.remainder);
        // Rehearses the draws updateBonuses will make: the first decides the spawn, the second
        // gives x and the third y. Seeding again with the same value replays them, so the order of
        // these calls matters.
        std::srand(seed);
        std::rand();
        const int expectedX = std::rand() % fieldEndX;
        const int expectedY = std::rand() % fieldEndY;
        std::srand(seed);

        updateBonuses();

        Bonus* spawned = *c.slot;
        ASSERT_EQ(spawned != nullptr, c.expectSpawn);
        if (!c.expectSpawn) {
            continue;
        }
        EXPECT_EQ(spawned->getX(), expectedX);
        EXPECT_EQ(spawned->getY(), expectedY);
        EXPECT_EQ(countColour(screen, colour, expectedX, expectedY, bonusSize, bonusSize), 0)
            << "not drawn in its first frame";
        // The random spot may lie under the ship at (0, 0). The next pass would then pick the
        // bonus up instead of drawing it, so the ship moves aside.
        if (spawned->collidesWith(*ship)) {
            placeShip(300, 0, 0);
        }
        updateBonuses();
        ASSERT_EQ(*c.slot, spawned);
        EXPECT_GT(countColour(screen, colour, expectedX, expectedY, bonusSize, bonusSize), 0)
            << "drawn from the next frame";
    }
}

struct PickUpCase {
    const char* name;
    Bonus** slot;
    SpriteSet** set;
    int healthBefore;
    int expectedHealth;
};

// A health bonus adds 20 but stops at fullHealth, so 70 becomes 90 while 10 short of full gains
// just 10. The other two leave health alone and restart their own timer without touching the other
// one.
TEST_F(RulesTest, PickingUpABonusAppliesItAndWipesIt) {
    const PickUpCase cases[] = {
        {"health at 70", &healthBonus, &healthBonusSet, 70, 90},
        {"health 10 short of full caps at full", &healthBonus, &healthBonusSet, fullHealth - 10, fullHealth},
        {"full health stays", &healthBonus, &healthBonusSet, fullHealth, fullHealth},
        {"shoot restarts its 500 frames", &shootBonus, &shootBonusSet, 50, 50},
        {"hyper restarts its 500 frames", &hyperBonus, &hyperBonusSet, 50, 50},
    };
    for (const PickUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Bonus** slot : {&healthBonus, &shootBonus, &hyperBonus}) {
            delete *slot;
            *slot = nullptr;
        }
        placeShip(300, 200, 0);
        ship->setHealth(c.healthBefore);
        ship->startSuperShoot();
        ship->startHyperspace();
        ship->makeInvulnerable();  // a pick-up works all the same
        // Runs both timers from 500 down to 400, so that a restart to 500 can be told from a timer
        // left alone.
        for (int frame = 0; frame < 100; ++frame) ship->tick();
        ASSERT_EQ(ship->getSuperShootTimer(), 400);
        SDL_BlitSurface(background, nullptr, screen, nullptr);
        world.putBonus(*c.slot, *c.set, 310, 210);

        updateBonuses();

        EXPECT_EQ(*c.slot, nullptr);
        EXPECT_EQ(ship->getHealth(), c.expectedHealth);
        const bool shoot = c.slot == &shootBonus;
        const bool hyper = c.slot == &hyperBonus;
        EXPECT_EQ(ship->getSuperShootTimer(), shoot ? 500 : 400);
        EXPECT_EQ(ship->getHyperspaceTimer(), hyper ? 500 : 400);
        EXPECT_TRUE(ship->getFlags() & SuperShoot);
        EXPECT_TRUE(ship->getFlags() & HyperspaceReady);
        // The whole square must be background again, so a partly erased bonus fails too.
        EXPECT_EQ(countColour(screen, fixture::backgroundColour, 310, 210, bonusSize, bonusSize),
                  bonusSize * bonusSize)
            << "wiped";
    }
}

struct SoundCase {
    const char* name;
    bool soundOn;
    std::function<void(PlayWorld&)> act;
    // The channels that should be playing, written as text. An empty string means silence.
    const char* expectedChannels;
};

TEST_F(RulesTest, EachEventSoundsOnItsOwnChannelAndOnlyWithSoundOn) {
    // The muzzle point of a ship at (300, 200), written out.
    const auto fire = [](PlayWorld&) { fireShot(bulletSet, 319, 219, 90); };
    // The refused shot comes before the shoot bonus on purpose of order: the loop doesn't end
    // super shoot, and with it active that shot would be fired.
    const SoundCase cases[] = {
        {"shot", true, fire, "7"},
        {"refused shot", true,
         [&](PlayWorld& w) {
             w.putPlayerBullet(0, 10, 10, 0);
             ship->setShotsInFlight(1);
             fire(w);
         },
         ""},
        {"shot with sound off", false, fire, ""},
        {"health bonus", true, [](PlayWorld& w) { w.putBonus(healthBonus, healthBonusSet, 300, 200); }, "0"},
        {"shoot bonus", true, [](PlayWorld& w) { w.putBonus(shootBonus, shootBonusSet, 300, 200); }, "1"},
        {"hyper bonus", true, [](PlayWorld& w) { w.putBonus(hyperBonus, hyperBonusSet, 300, 200); }, "2"},
        {"bonus with sound off", false, [](PlayWorld& w) { w.putBonus(hyperBonus, hyperBonusSet, 300, 200); }, ""},
    };
    AudioOn audio;
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Bullet*& slot : playerBullets) {
            delete slot;
            slot = nullptr;
        }
        ship->setShotsInFlight(0);
        placeShip(300, 200, 90);
        std::srand(1);  // no bonus of another kind happens to spawn and sound
        // -1 halts every mixer channel, so a sound still playing from the previous case is not
        // counted.
        Mix_HaltChannel(-1);
        soundEnabled = c.soundOn;

        c.act(world);
        // Runs for the shot cases too. For the bonus cases this is the call that makes the
        // pick-up, as the bonus stands right on the ship.
        updateBonuses();

        EXPECT_EQ(AudioOn::playingChannels(), c.expectedChannels);
    }
}

TEST_F(RulesTest, AnUntouchedBonusStaysThreeHundredFramesAndWipesItself) {
    placeShip(0, 0, 0);
    std::srand(1);
    Bonus* bonus = world.putBonus(healthBonus, healthBonusSet, 400, 300);
    for (int frame = 0; frame < 300; ++frame) {
        updateBonuses();
        // Compares the pointer rather than testing for non-null, so a bonus that was removed and
        // replaced would fail.
        ASSERT_EQ(healthBonus, bonus) << "frame " << frame;
    }
    EXPECT_GT(countColour(screen, fixture::healthBonusColour, 400, 300, bonusSize, bonusSize), 0);
    // Pass 301 is the one that removes the bonus and clears its colour from the screen.
    updateBonuses();
    EXPECT_EQ(healthBonus, nullptr);
    EXPECT_EQ(countColour(screen, fixture::healthBonusColour, 400, 300, bonusSize, bonusSize), 0);
}
}  // namespace
