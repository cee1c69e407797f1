/*
 * Checks how a level starts, how a pass over the aliens treats contacts, and how a cleared wave
 * leads to the next level. Most tests place aliens in chosen slots, run updateAliens and read the
 * result from the globals. When the last roll ends, that same call adds the score, advances
 * levelNumber and currentLevel and starts the new level, so alien pointers taken before it must
 * not be used afterwards. Slot order matters, since a pass handles lower slots first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "assets/SpriteSet.h"
#include "assets/resources.h"
#include "game/events.h"
#include "game/levelTable.h"
#include "game/levels.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "support/events.h"
#include "support/playWorld.h"
#include "support/sdlTestEnvironment.h"

namespace {
class LevelsTest : public ::testing::Test {
protected:
    PlayWorld world{"levels"};

    // Frees the aliens before dropping their slots, because the vector holds plain pointers. Empty
    // slots are harmless to delete.
    static void clearWave() {
        for (Alien*& alien : aliens) {
            delete alien;
        }
        aliens.clear();
    }

    // A rolling alien whose next update ends its roll.
    Alien* finishingAlien(size_t slot) {
        Alien* alien = world.putAlien(slot, 100, 100);
        alien->makeDumb();
        // Runs one update fewer than a roll lasts, 49 of 50, so the last one is left to
        // updateAliens. The length is read from currentLevel, so a test that changes the level
        // must do so before calling this.
        for (int frame = 1; frame < currentLevel->dumbFrames; ++frame) {
            alien->update();
        }
        return alien;
    }

    // Takes the event it finds off the queue, so a second call does not see it again.
    static bool eventPending() {
        SDL_Event event;
        return SDL_PollEvent(&event) != 0;
    }

    // Distances are measured from the ship's start position, so this holds for a wave just made by
    // startLevel. Positions lie in a half-open range: the margin is allowed, the end is not. A
    // failed ASSERT leaves this helper, not the calling test.
    static void expectFreshWaveAwayFromShip() {
        ASSERT_EQ(static_cast<int>(aliens.size()), currentLevel->alienCount);
        for (const Alien* alien : aliens) {
            ASSERT_NE(alien, nullptr);
            EXPECT_EQ(alien->getState(), Chasing);
            EXPECT_EQ(alien->getShotSet(), alienBulletSet);
            EXPECT_GE(alien->getX(), fieldMargin);
            EXPECT_LT(alien->getX(), fieldEndX);
            EXPECT_GE(alien->getY(), fieldMargin);
            EXPECT_LT(alien->getY(), fieldEndY);
            EXPECT_GE(std::hypot(alien->getX() - shipStartX, alien->getY() - shipStartY), 200.0);
            EXPECT_GE(alien->getVx(), 1.0f);
            EXPECT_LE(alien->getVx(), static_cast<float>(currentLevel->alienSpeed));
            EXPECT_GE(alien->getVy(), 1.0f);
            EXPECT_LE(alien->getVy(), static_cast<float>(currentLevel->alienSpeed));
        }
    }
};

TEST_F(LevelsTest, StartLevelResetsTheFieldAndSpawnsTheWave) {
    // The leftovers of a game quit in the middle of a level.
    ship->setX(10);
    ship->setY(10);
    ship->setVx(3.0f);
    ship->setVy(-2.0f);
    ship->setAngle(30);
    ship->makeInvulnerable();
    ship->startSuperShoot();
    ship->startHyperspace();
    ship->showThrust();
    ship->setShotsInFlight(5);
    // The high slots show that clearing reaches far into the bullet arrays and does not stop after
    // the first entries.
    world.putPlayerBullet(0, 50, 50, 0);
    world.putPlayerBullet(99, 60, 60, 0);
    world.putAlienBullet(0, 70, 70, 0);
    world.putAlienBullet(499, 80, 80, 0);
    world.putBonus(healthBonus, healthBonusSet, 100, 100);
    world.putBonus(shootBonus, shootBonusSet, 200, 100);
    world.putBonus(hyperBonus, hyperBonusSet, 300, 100);
    world.putAlien(0, 400, 400);
    world.putAlien(1, 450, 400)->makeDumb();
    upHeld = downHeld = leftHeld = rightHeld = true;
    shipTargetX = 5;
    shipTargetY = 6;
    pushKeyDown(SDLK_SPACE);
    pushKeyDown(SDLK_UP);
    // Twelve is the most aliens a built record can hold. The record and levelNumber are set
    // together, as level 5 is levels[4].
    levels[4].alienCount = 12;
    currentLevel = &levels[4];
    levelNumber = 5;

    startLevel();

    EXPECT_EQ(ship->getX(), shipStartX);
    EXPECT_EQ(ship->getY(), shipStartY);
    EXPECT_EQ(ship->getVx(), 0.0f);
    EXPECT_EQ(ship->getVy(), 0.0f);
    EXPECT_EQ(ship->getAngle(), 90);
    EXPECT_EQ(ship->getSet(), shipSet);
    EXPECT_EQ(ship->getFlags(), SuperShoot | HyperspaceReady) << "only the invulnerability ends";
    EXPECT_EQ(ship->getShotsInFlight(), 0);
    EXPECT_EQ(healthBonus, nullptr);
    EXPECT_EQ(shootBonus, nullptr);
    EXPECT_EQ(hyperBonus, nullptr);
    EXPECT_FALSE(upHeld || downHeld || leftHeld || rightHeld);
    EXPECT_EQ(shipTargetX, shipStartX);
    EXPECT_EQ(shipTargetY, shipStartY);
    for (const Bullet* bullet : playerBullets) EXPECT_EQ(bullet, nullptr);
    for (const Bullet* bullet : alienBullets) EXPECT_EQ(bullet, nullptr);
    EXPECT_FALSE(eventPending()) << "input made during the splash is discarded";
    expectFreshWaveAwayFromShip();
    EXPECT_EQ(countColour(screen, fixture::backgroundColour, 0, 0, 640, 480), 640 * 480)
        << "the splash is gone and the new aliens are drawn only by their first update";
}

TEST_F(LevelsTest, NoAlienOfAnyWaveStartsWithinTwoHundredPixelsOfTheShip) {
    // The largest wave gives the most chances per seed for a bad position.
    for (LevelRecord& record : levels) record.alienCount = 12;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // Steps of seven visit a different record for each of the 40 seeds, wrapping at the end of
        // the table: seed 15 gives 105 % 100 = 5. Slow and fast levels are both covered.
        currentLevel = &levels[(seed * 7) % levels.size()];
        startLevel();
        expectFreshWaveAwayFromShip();
    }
}

// A knock swaps directions. The roller starts at 0 and meets slot 0 first: that alien takes 0 and
// the roller takes 100. It then meets slot 2, which takes 100 and leaves the roller with 200.
TEST_F(LevelsTest, ADumbAlienKnocksEveryChasingAlienItTouches) {
    // Keeps the ship out of reach, so no contact with it disturbs the pass.
    ship->setX(560);
    ship->setY(400);
    Alien* earlier = world.putAlien(0, 200, 200);
    Alien* roller = world.putAlien(1, 200, 200);
    Alien* later = world.putAlien(2, 200, 200);
    earlier->setDirection(100);
    roller->makeDumb();
    roller->setDirection(0);
    later->setDirection(200);

    updateAliens();

    // Each knocked alien takes the roller's direction of that moment.
    EXPECT_EQ(roller->getDirection(), 200);
    EXPECT_EQ(earlier->getDirection(), 0);
    EXPECT_EQ(later->getDirection(), 100);
    EXPECT_EQ(earlier->getState(), Dumb);
    EXPECT_EQ(later->getState(), Dumb);
    EXPECT_EQ(earlier->getDumbTimer(), currentLevel->dumbFrames) << "an earlier slot rolls from the next frame";
    EXPECT_EQ(later->getDumbTimer(), currentLevel->dumbFrames - 1) << "a later slot rolls in the same pass";
    EXPECT_EQ(roller->getDumbTimer(), currentLevel->dumbFrames - 1) << "the roller keeps its own time";
}

// The two overlap from the start, 4 pixels apart, and still keep their directions. Each moves by
// the first level's dumbSpeed of 6: 200 + 6 = 206 and 204 - 6 = 198.
TEST_F(LevelsTest, TwoDumbAliensPassThroughEachOther) {
    ship->setX(560);
    ship->setY(400);
    Alien* first = world.putAlien(0, 200, 200);
    Alien* second = world.putAlien(1, 204, 200);
    first->makeDumb();
    first->setDirection(0);
    second->makeDumb();
    second->setDirection(180);

    updateAliens();

    EXPECT_EQ(first->getDirection(), 0);
    EXPECT_EQ(second->getDirection(), 180);
    EXPECT_EQ(first->getX(), 206);
    EXPECT_EQ(second->getX(), 198);
}

struct ContactCase {
    const char* name;
    bool dumb;
    bool invulnerable;
    int healthBefore;
    int expectedHealth;
    GameState expectedState;
};

TEST_F(LevelsTest, AnAlienTouchingTheShipHurtsIt) {
    const ContactCase cases[] = {
        {"chasing alien", false, false, fullHealth, fullHealth - 10, Playing},
        {"rolling alien", true, false, fullHealth, fullHealth - 10, Playing},
        {"invulnerable ship", false, true, fullHealth, fullHealth, Playing},
        {"last health ends the game inside the pass", false, false, 10, 0, Menu},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearWave();
        gameState = Playing;
        ship->setX(300);
        ship->setY(200);
        ship->setHealth(c.healthBefore);
        // The ship is shared by the cases and a hit leaves it invulnerable, so the flag has to be
        // set or ended explicitly each time.
        c.invulnerable ? ship->makeInvulnerable() : ship->endInvulnerable();
        Alien* alien = world.putAlien(0, 300, 200);
        if (c.dumb) alien->makeDumb();
        // Stands far from the ship in a later slot. Its move from 40 to 41 proves that the pass
        // did not stop at the contact, even when that contact ended the game.
        world.putAlien(1, 40, 40);

        updateAliens();

        EXPECT_EQ(ship->getHealth(), c.expectedHealth);
        EXPECT_TRUE(ship->getFlags() & Invulnerable);
        EXPECT_EQ(gameState, c.expectedState);
        EXPECT_NE(aliens[1], nullptr) << "the pass goes on after the contact";
        EXPECT_EQ(aliens[1]->getX(), 41);

        updateAliens();
        EXPECT_EQ(ship->getHealth(), c.expectedHealth) << "no second hit while invulnerable";
    }
}

// Follows two rolls that end at different times. Each finished roll is worth 100 points, but the
// level advances just once, when no alien is left.
TEST_F(LevelsTest, TheWaveIsClearedOnlyWhenTheLastRollIsOver) {
    levelNumber = 3;
    currentLevel = &levels[2];
    ship->setX(560);
    ship->setY(20);
    ship->setScore(700);
    finishingAlien(0);
    Alien* stillRolling = world.putAlien(1, 300, 300);
    stillRolling->makeDumb();

    updateAliens();

    EXPECT_EQ(ship->getScore(), 800);
    EXPECT_EQ(aliens[0], nullptr);
    EXPECT_EQ(aliens[1], stillRolling);
    EXPECT_FALSE(levelCleared());
    EXPECT_EQ(levelNumber, 3);

    // The second alien has 49 frames left after the first pass. This loop uses 48 of them, and the
    // pass after it ends the roll.
    for (int frame = 1; frame < currentLevel->dumbFrames - 1; ++frame) {
        updateAliens();
        ASSERT_EQ(levelNumber, 3) << "frame " << frame;
    }
    // A speed that startLevel must reset, so that a zero afterwards shows the new level really
    // started.
    ship->setVx(4.0f);
    updateAliens();

    EXPECT_EQ(ship->getScore(), 900);
    EXPECT_EQ(levelNumber, 4);
    EXPECT_EQ(currentLevel, &levels[3]);
    EXPECT_EQ(ship->getVx(), 0.0f) << "the next level started";
    expectFreshWaveAwayFromShip();
}

TEST_F(LevelsTest, AClearedWaveSoundsOnChannelFourOnce) {
    AudioOn audio;
    finishingAlien(0);
    world.putAlien(1, 300, 300)->makeDumb();

    updateAliens();
    EXPECT_EQ(AudioOn::playingChannels(), "") << "one alien still rolls";

    aliens[1]->makeDumb();
    // Runs the roll by direct updates, leaving its last frame to updateAliens, where the clearing
    // and its sound happen.
    for (int frame = 1; frame < currentLevel->dumbFrames; ++frame) aliens[1]->update();
    updateAliens();
    EXPECT_EQ(AudioOn::playingChannels(), "4");
    EXPECT_EQ(levelNumber, 2);
}

struct AdvanceCase {
    size_t recordIndex;
    int levelNumber;
    size_t expectedRecordIndex;
    int expectedLevelNumber;
};

// The record stops at index 99 while the level number keeps counting, so levels 101 and 102 are
// played with the numbers of level 100.
TEST_F(LevelsTest, ClearingMovesToTheNextRecordAndStaysOnTheLastAfterLevelHundred) {
    const AdvanceCase cases[] = {
        {0, 1, 1, 2},
        {98, 99, 99, 100},
        {99, 100, 99, 101},
        {99, 101, 99, 102},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.levelNumber);
        clearWave();
        // Has to come before finishingAlien, which reads the length of the roll from the current
        // record.
        currentLevel = &levels[c.recordIndex];
        levelNumber = c.levelNumber;
        finishingAlien(0);

        updateAliens();

        EXPECT_EQ(levelNumber, c.expectedLevelNumber);
        EXPECT_EQ(currentLevel, &levels[c.expectedRecordIndex]);
        expectFreshWaveAwayFromShip();
    }
}

// Clearing depends on the slots' contents and not on their number: no slots and three empty ones
// both count as cleared, and one alien in the last slot is enough to prevent it.
TEST_F(LevelsTest, LevelClearedMeansEverySlotIsEmpty) {
    clearWave();
    EXPECT_TRUE(levelCleared()) << "no slots";
    aliens.assign(3, nullptr);
    EXPECT_TRUE(levelCleared()) << "all slots empty";
    world.putAlien(2, 100, 100);
    EXPECT_FALSE(levelCleared()) << "the last slot holds an alien";
}

TEST_F(LevelsTest, DrainEventsLeavesTheQueueEmpty) {
    pushKeyDown(SDLK_SPACE);
    pushKeyDown(SDLK_h);
    // A quit request is dropped like the key presses, so drainEvents makes no exception for it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    drainEvents();

    EXPECT_FALSE(eventPending());
}
}  // namespace
