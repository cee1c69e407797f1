/*
 * Drives aliens through firing, chasing, the dumb roll and deletion on real surfaces, and compares
 * positions, pixels and random draws with worked-out values. The fixture fills the globals an
 * alien works with: currentLevel for speeds and intervals, ship as the target to chase, and
 * alienBullets as the table that takes its shots. Tests that depend on chance call drawsFrom just
 * before the code under test, so both see the same sequence and one more rand() shows how many
 * draws were used. Aliens made by alienAt belong to the test, while bullets and the ship are
 * released in TearDown.
 */
#include "objects/Alien.h"

#include <cstdlib>
#include <vector>

#include "game/levelTable.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "unit/objects/objectTest.h"

namespace {

using fixture::frameColour;
using fixture::screenFill;

// Fixed so that a failing run repeats exactly; some tests add a per-case number to give each case
// its own sequence.
constexpr unsigned seed = 20240611;
// Differs from the 0 used for creep, so the pixels tell the looks apart: frame 0 of daze is
// 0x234080, frame 0 of creep 0x204080.
constexpr int dazeColour = 3;

// The draws rand() gives after srand(seed), in order.
std::vector<int> drawsFrom(unsigned s, int count) {
    std::srand(s);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(std::rand());
    // Seeding again rewinds the generator, so the caller's next rand() returns draws[0]. Without
    // it the code under test would carry on after the recorded values.
    std::srand(s);
    return draws;
}

class AlienTest : public fixture::ObjectTest {
protected:
    void SetUp() override {
        // Must run first: makeSet writes into dataRoot and loads with screenSurface, and both are
        // set there.
        ObjectTest::SetUp();
        creep = makeSet("creep", 1, 10, 7);
        daze = makeSet("daze", 1, 12, 12, -1, -1, dazeColour);
        spark = makeSet("spark", 1, 2, 2);
        hull = makeSet("hull", 1, 8, 8);
        // Has to be in place before an alien is constructed, because its first countdown depends
        // on the level's fire interval.
        currentLevel = &level;
        ship = new Ship(hull, hull, screenSurface, backdrop, 0, 0, 0);
        ship->setX(shipStartX);
        ship->setY(shipStartY);
    }

    void TearDown() override {
        // The loop variable is a reference to the pointer, so the slot itself becomes null and the
        // next test starts with an empty table.
        for (Bullet*& bullet : alienBullets) {
            delete bullet;
            bullet = nullptr;
        }
        delete ship;
        ship = nullptr;
        currentLevel = nullptr;
        // Comes last because it frees the sprite sets and the backdrop, which a bullet still needs
        // to wipe itself when deleted.
        ObjectTest::TearDown();
    }

    // A chasing alien at (x, y) that will not fire unless a test asks it to.
    Alien* alienAt(int x, int y) {
        // The constructor uses up random draws, so a test that predicts draws calls drawsFrom
        // after this helper. The caller deletes the alien before TearDown, since its destructor
        // paints from the backdrop.
        auto* alien = new Alien(creep, daze, screenSurface, backdrop, 0, level.alienSpeed, level.alienSpeed);
        alien->setX(x);
        alien->setY(y);
        alien->setShotSet(spark);
        // Replaces the random countdown from the constructor, which could otherwise run out in the
        // middle of a test.
        alien->setFireCountdown(1000);
        return alien;
    }

    int bulletCount() const {
        int count = 0;
        // A null slot is a free one, and the comparison adds 1 for each slot in use.
        for (const Bullet* bullet : alienBullets) count += bullet != nullptr;
        return count;
    }

    // The expected numbers below rest on the last three values: a dumb step of 6 pixels, a dumb
    // timer of 50 and a fire interval of 250. Tests may change the record freely, as each one gets
    // a new fixture.
    LevelRecord level{5, 3, 6, 50, 250};
    SpriteSet* creep = nullptr;
    SpriteSet* daze = nullptr;
    SpriteSet* spark = nullptr;
    SpriteSet* hull = nullptr;
};

// A zero divisor returns the draw unchanged instead of dividing by zero, and the sign of the
// divisor is ignored: 12345 mod -245 is 12345 - 50 * 245 = 95.
TEST(RandomMod, RemainderByTheMagnitudeOrTheDrawItselfForZero) {
    struct Case {
        int r, n, expected;
    };
    const Case cases[] = {{7, 0, 7}, {7, 5, 2}, {7, -5, 2}, {12345, -245, 95}, {499, 500, 499}, {0, -10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(randomMod(c.r, c.n), c.expected) << c.r << " mod " << c.n;
    }
}

// The first countdown is drawn below twice the size of the interval, so 250 gives modulus 500 and
// -5 gives 10. Facing falls in 1 to 360 and each speed in 1 to alienSpeed, so none of these can be
// 0. Swapping two draws in the constructor would break the match with r[0] to r[3].
TEST_F(AlienTest, ConstructorDrawsCountdownFacingAndSpeedsInThatOrder) {
    struct Case {
        int fireInterval;
        int countdownModulus;  // 0: the draw itself
        int alienSpeed;
    };
    const Case cases[] = {{250, 500, 3}, {0, 0, 1}, {-5, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("fire interval " + std::to_string(c.fireInterval));
        level.fireInterval = c.fireInterval;
        const std::vector<int> r = drawsFrom(seed + c.alienSpeed, 5);
        Alien alien(creep, daze, screenSurface, backdrop, 0, c.alienSpeed, c.alienSpeed);
        EXPECT_EQ(alien.getFireCountdown(), c.countdownModulus == 0 ? r[0] : r[0] % c.countdownModulus);
        EXPECT_EQ(alien.getAngle(), 1 + r[1] % 360);
        EXPECT_EQ(alien.getVx(), 1 + r[2] % c.alienSpeed);
        EXPECT_EQ(alien.getVy(), 1 + r[3] % c.alienSpeed);
        EXPECT_EQ(std::rand(), r[4]) << "more than four draws";
        EXPECT_EQ(alien.getState(), Chasing);
        EXPECT_EQ(alien.getDirection(), 0);
        EXPECT_EQ(alien.getSet(), creep);
        EXPECT_EQ(alien.getNormalSet(), creep);
        EXPECT_EQ(alien.getDumbSet(), daze);
    }
}

// A reload uses the plain size of the interval, 250 here, not the doubled one of the constructor.
// The shot's direction takes the first draw and the reload the second.
TEST_F(AlienTest, FiringReloadsTheCountdownFromTheLevelsInterval) {
    struct Case {
        int fireInterval;
        int reloadModulus;  // 0: the draw itself
    };
    const Case cases[] = {{250, 250}, {0, 0}, {-5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("fire interval " + std::to_string(c.fireInterval));
        level.fireInterval = c.fireInterval;
        Alien* alien = alienAt(100, 80);
        alien->setFireCountdown(0);
        const std::vector<int> r = drawsFrom(seed + c.reloadModulus, 3);
        EXPECT_TRUE(alien->update());
        ASSERT_NE(alienBullets[0], nullptr);
        EXPECT_EQ(alienBullets[0]->getDirection(), r[0] % 360);
        EXPECT_EQ(alien->getFireCountdown(), c.reloadModulus == 0 ? r[1] : r[1] % c.reloadModulus);
        EXPECT_EQ(std::rand(), r[2]);
        delete alien;
        delete alienBullets[0];
        // Frees slot 0 for the next case and keeps TearDown from deleting the same bullet twice.
        alienBullets[0] = nullptr;
    }
}

// The countdown is tested before it is lowered: at 1 the update only brings it to 0, and the
// update after that fires. No draw is spent on an update without a shot.
TEST_F(AlienTest, CountdownAboveZeroFiresNothingAndDrawsNothing) {
    Alien* alien = alienAt(100, 80);
    alien->setFireCountdown(1);
    const std::vector<int> r = drawsFrom(seed, 1);
    alien->update();
    EXPECT_EQ(alien->getFireCountdown(), 0);
    EXPECT_EQ(bulletCount(), 0);
    EXPECT_EQ(std::rand(), r[0]);
    alien->update();
    EXPECT_EQ(bulletCount(), 1) << "a countdown of 0 fires on the next update";
    delete alien;
}

TEST_F(AlienTest, ShotStartsAtTheAliensCentreBeforeItMovesInTheFirstFreeSlot) {
    // Occupies slot 0, so the shot has to land in slot 1 and leave this bullet in place.
    alienBullets[0] = new Bullet(spark, screenSurface, backdrop, 0, shotSpeed, shotSpeed);
    Alien* alien = alienAt(100, 80);
    alien->setFireCountdown(0);
    const std::vector<int> r = drawsFrom(seed, 1);
    alien->update();
    // The speed was drawn at random, so it is read back. The alien moves right because the ship's
    // start lies to the right of it.
    EXPECT_EQ(alien->getX(), 100 + static_cast<int>(alien->getVx()));
    Bullet* shot = alienBullets[1];
    ASSERT_NE(shot, nullptr);
    // Half sizes use integer division, which gives (105, 83) for the 10 x 7 look. A shot made
    // after the move would start vx further right.
    EXPECT_EQ(shot->getX(), 100 + 10 / 2);
    EXPECT_EQ(shot->getY(), 80 + 7 / 2);
    EXPECT_EQ(shot->getDirection(), r[0] % 360);
    EXPECT_EQ(shot->getSet(), spark);
    EXPECT_EQ(shot->getVx(), shotSpeed);
    EXPECT_EQ(shot->getVy(), shotSpeed);
    EXPECT_EQ(shot->getAngle(), 0);
    EXPECT_EQ(shot->getLife(), 150);
    EXPECT_EQ(shot->getTarget(), screenSurface);
    EXPECT_EQ(shot->getBackdrop(), backdrop);
    EXPECT_EQ(bulletCount(), 2);
    delete alien;
}

// The alien still reloads when no slot is free. As the direction draw is skipped, the reload takes
// r[0] here and not r[1] as after a real shot.
TEST_F(AlienTest, FullBulletTableDropsTheShotWithoutADraw) {
    for (Bullet*& bullet : alienBullets) {
        bullet = new Bullet(spark, screenSurface, backdrop, 0, shotSpeed, shotSpeed);
    }
    const std::vector<Bullet*> before(std::begin(alienBullets), std::end(alienBullets));
    Alien* alien = alienAt(100, 80);
    alien->setFireCountdown(0);
    // Done after the table is filled, so only the update itself can change the corner that is
    // checked below.
    fillRgb(screenSurface, nullptr, screenFill);
    const std::vector<int> r = drawsFrom(seed, 2);
    alien->update();
    EXPECT_EQ(alien->getFireCountdown(), r[0] % 250);
    EXPECT_EQ(std::rand(), r[1]);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(alienBullets)));
    expectUntouched(0, 0, 12, 12);  // nothing made and wiped at its unset place
    delete alien;
}

// Each axis compares positions and moves by the full speed, without stopping at the ship. From x
// 101 with the ship at 100 and speed 3, the alien goes to 98, then back to 101, and keeps
// swinging. An axis already level with the ship stays still, as y does in the last case once it
// reaches 151.
TEST_F(AlienTest, ChasingStepsTowardTheShipOnEachAxis) {
    struct Case {
        int x, y, shipX, shipY;
        float vx, vy;
        std::vector<std::pair<int, int>> path;
    };
    const Case cases[] = {
        {101, 200, 100, 200, 3, 2, {{98, 200}, {101, 200}, {98, 200}}},
        {100, 100, 100, 100, 3, 3, {{100, 100}, {100, 100}}},
        {50, 300, 100, 240, 2, 5, {{52, 295}, {54, 290}}},
        {400, 150, 320, 151, 1, 1, {{399, 151}, {398, 151}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.x) + ", " + std::to_string(c.y));
        ship->setX(c.shipX);
        ship->setY(c.shipY);
        Alien* alien = alienAt(c.x, c.y);
        alien->setVx(c.vx);
        alien->setVy(c.vy);
        for (const auto& [x, y] : c.path) {
            // Clears the previous image, which would show through the transparent band. In the
            // third case the body drawn at (52, 295) covers columns 54 and 55 of rows 295 and 296,
            // under the band of the image at (54, 290).
            fillRgb(screenSurface, nullptr, screenFill);
            EXPECT_TRUE(alien->update());
            EXPECT_EQ(alien->getX(), x);
            EXPECT_EQ(alien->getY(), y);
        }
        expectFrameAt(alien->getX(), alien->getY(), 10, 7, 0, screenFill);
        delete alien;
    }
}

TEST_F(AlienTest, MakeDumbWipesTheOldLookAndTakesTheLevelsRoll) {
    level.dumbSpeed = 9;
    Alien* alien = alienAt(200, 100);
    // Puts the image on the screen and stores the position, which tells makeDumb where to wipe.
    alien->moveTo(200, 100);
    alien->makeDumb();
    expectBackdrop(200, 100, 10, 7);
    expectUntouched(210, 100, 2, 12);  // the old size, not the new one
    EXPECT_EQ(alien->getState(), Dumb);
    EXPECT_EQ(alien->getSet(), daze);
    EXPECT_EQ(alien->getDumbTimer(), 50);
    EXPECT_EQ(alien->getVx(), 9.0f);
    EXPECT_EQ(alien->getVy(), 9.0f);
    // Removes the wiped area so the next update shows the new look alone, 9 pixels along direction
    // 0.
    fillRgb(screenSurface, nullptr, screenFill);
    alien->update();
    expectFrameAt(209, 100, 12, 12, dazeColour, screenFill);
    delete alien;
}

// The step is speed times cosine and sine, rounded, with y subtracted because screen rows grow
// downward. At 45 degrees a speed of 6 gives 4.24, so 4, and a speed of 7 gives 4.95, so 5.
TEST_F(AlienTest, DumbAlienRollsAlongItsDirection) {
    struct Case {
        int direction, dumbSpeed, dx, dy;
    };
    const Case cases[] = {{0, 6, 6, 0},
                          {45, 6, 4, -4},
                          {90, 6, 0, -6},
                          {180, 6, -6, 0},
                          {45, 7, 5, -5},
                          // sin -30 degrees falls just short of -0.5 in double: 7.4999... rounds to 7.
                          {-30, 15, 13, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + ", speed " + std::to_string(c.dumbSpeed));
        level.dumbSpeed = c.dumbSpeed;
        Alien* alien = alienAt(300, 200);
        alien->setDirection(c.direction);
        alien->makeDumb();
        // A chasing alien would fire at 0, so this shows that the dumb state holds fire.
        alien->setFireCountdown(0);
        EXPECT_TRUE(alien->update());
        EXPECT_EQ(alien->getX(), 300 + c.dx);
        EXPECT_EQ(alien->getY(), 200 + c.dy);
        EXPECT_EQ(bulletCount(), 0) << "a dumb alien fired";
        delete alien;
    }
}

// Passing a side turns direction a into 180 - a, and passing the top or bottom turns it into -a.
// In the corner case 45 becomes -45 and then 225. The position stays past the limit: 625 + 6 = 631
// is kept although the limit is 628.
TEST_F(AlienTest, DumbAlienReflectsAtTheEdgesWithoutClamping) {
    struct Case {
        int x, y, direction;
        int afterX, afterY, afterDirection;
    };
    // The dumb look is 12 x 12: limits 628 and 468.
    const Case cases[] = {
        {625, 200, 0, 631, 200, 180},  {3, 200, 180, -3, 200, 0},  {300, 3, 90, 300, -3, -90},
        {300, 465, -90, 300, 471, 90}, {626, 2, 45, 630, -2, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.x) + ", " + std::to_string(c.y));
        Alien* alien = alienAt(c.x, c.y);
        alien->setDirection(c.direction);
        alien->makeDumb();
        alien->update();
        EXPECT_EQ(alien->getX(), c.afterX);
        EXPECT_EQ(alien->getY(), c.afterY);
        EXPECT_EQ(alien->getDirection(), c.afterDirection);
        delete alien;
    }
}

// With a timer of 50, updates 1 to 49 move the alien, and the fiftieth returns false without
// moving it. A second hit sets the timer back to 50, so the 20 moves already made don't shorten
// the new roll.
TEST_F(AlienTest, RollLastsFortyNineMovesAndAHitRestartsIt) {
    Alien* alien = alienAt(100, 100);
    alien->makeDumb();
    for (int move = 1; move <= 20; ++move) ASSERT_TRUE(alien->update()) << "move " << move;
    alien->makeDumb();  // struck again while rolling
    for (int move = 1; move <= 49; ++move) ASSERT_TRUE(alien->update()) << "move " << move;
    const int x = alien->getX();
    const int y = alien->getY();
    EXPECT_FALSE(alien->update());
    EXPECT_EQ(alien->getX(), x);
    EXPECT_EQ(alien->getY(), y);
    delete alien;
}

// The destructor restores the rectangle at the stored position, and the ring check shows that it
// touches nothing outside it.
TEST_F(AlienTest, DeletedAlienWipesItsImage) {
    Alien* alien = alienAt(50, 60);
    alien->moveTo(50, 60);
    delete alien;
    expectBackdrop(50, 60, 10, 7);
    expectRingUntouched(50, 60, 10, 7);
}

}  // namespace
