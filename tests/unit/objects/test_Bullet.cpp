/*
 * Checks a bullet's rounding, flight, reflection, lifetime and drawing. An update moves it along
 * its direction, turns it if it passed an edge, takes one off its life and draws it, while
 * deletion wipes it from the backdrop. Bullets from fireAt belong to the test and are deleted
 * before the fixture frees the surfaces.
 */
#include "objects/Bullet.h"

#include <cmath>
#include <limits>

#include "unit/objects/objectTest.h"

namespace {

using fixture::frameColour;
using fixture::screenFill;

// Steps depend on this rounding: 8.95 and 0.94 are the parts of a 9-pixel step at 6 degrees. NaN
// must give 0.
TEST(RoundHalfAway, RoundsHalvesAwayFromZeroAndNonNumbersToZero) {
    struct Case {
        double in, out;
    };
    // clang-format off
    const Case cases[] = {{2.5, 3},    {-2.5, -3},  {2.49, 2},   {-0.4, 0}, {0, 0}, {0.5, 1},
                          {-0.5, -1}, {8.95, 9},   {-8.95, -9}, {0.94, 1}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfAway(c.in), c.out) << c.in;
    }
}

class BulletTest : public fixture::ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // Two frames of different colours, so drawing the wrong one would show.
        dot = makeSet("dot", 2, 4, 4);
    }

    Bullet* fireAt(int x, int y, int direction) {
        auto* bullet = new Bullet(dot, screenSurface, backdrop, 0, 9.0f, 9.0f);
        bullet->setX(x);
        bullet->setY(y);
        bullet->setDirection(direction);
        return bullet;
    }

    SpriteSet* dot = nullptr;
};

// Both parts are rounded, not cut off: 6 degrees gives (9, -1) where truncation would give (8, 0).
// Directions outside 0 to 359 work and are stored unchanged, so 366 moves like 6.
TEST_F(BulletTest, OneUpdateStepsNinePixelsAlongItsDirection) {
    struct Case {
        int direction, dx, dy;
    };
    const Case cases[] = {{0, 9, 0},   {90, 0, -9}, {45, 6, -6},  {6, 9, -1},   {180, -9, 0},
                          {270, 0, 9}, {-90, 0, 9}, {366, 9, -1}, {135, -6, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        Bullet* bullet = fireAt(300, 200, c.direction);
        bullet->update();
        EXPECT_EQ(bullet->getX(), 300 + c.dx);
        EXPECT_EQ(bullet->getY(), 200 + c.dy);
        EXPECT_EQ(bullet->getDirection(), c.direction);
        EXPECT_EQ(bullet->getLife(), 149);
        delete bullet;
    }
}

// The turn is -a for top and bottom and 180 - a for the sides, and the result isn't brought back
// into 0 to 359: 225 becomes -225, then 405. Only a position beyond the limit counts, so 627 + 9 =
// 636 keeps its direction.
TEST_F(BulletTest, PassingAnEdgeReflectsTheDirectionWithoutClamping) {
    struct Case {
        int x, y, direction;
        int afterX, afterY, afterDirection;
    };
    const Case cases[] = {
        {300, 5, 90, 300, -4, -90},       // top
        {300, 474, 270, 300, 483, -270},  // bottom: 480 - 4 = 476
        {630, 200, 0, 639, 200, 180},     // right: 640 - 4 = 636
        {5, 200, 180, -4, 200, 0},        // left
        {632, 3, 45, 638, -3, 225},       // corner: both axes, a becomes 180 + a
        {2, 472, 225, -4, 478, 405},      // the opposite corner: a becomes 180 + a
        {627, 200, 0, 636, 200, 0},       // exactly at the limit is still inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.x) + ", " + std::to_string(c.y));
        Bullet* bullet = fireAt(c.x, c.y, c.direction);
        bullet->update();
        EXPECT_EQ(bullet->getX(), c.afterX);
        EXPECT_EQ(bullet->getY(), c.afterY);
        EXPECT_EQ(bullet->getDirection(), c.afterDirection);
        delete bullet;
    }
}

// Because the position isn't clamped, the turned bullet needs one step to return: -4 + 9 = 5,
// which is inside, so it doesn't turn again.
TEST_F(BulletTest, BulletOffTheTopComesBackNextFrame) {
    Bullet* bullet = fireAt(300, 5, 90);
    bullet->update();
    EXPECT_EQ(bullet->getY(), -4);
    EXPECT_EQ(bullet->getDirection(), -90);
    bullet->update();
    EXPECT_EQ(bullet->getY(), 5);
    EXPECT_EQ(bullet->getX(), 300);
    delete bullet;
}

// Life passes through 0 and only the 151st update makes it negative. The bullet stays alive as an
// object throughout, so its holder has to delete it.
TEST_F(BulletTest, LifeRunsFromOneFiftyBelowZeroInOneFiftyOneUpdates) {
    Bullet* bullet = fireAt(300, 200, 33);
    EXPECT_EQ(bullet->getLife(), 150);
    for (int update = 0; update < 150; ++update) bullet->update();
    EXPECT_EQ(bullet->getLife(), 0);
    bullet->update();
    EXPECT_EQ(bullet->getLife(), -1);
    delete bullet;
}

// The update itself draws, at 300 + 9 = 309, and the destructor wipes that last place.
TEST_F(BulletTest, DrawsFrameZeroAndWipesItselfWhenDeleted) {
    Bullet* bullet = fireAt(300, 200, 0);
    bullet->update();
    expectFrameAt(309, 200, 4, 4, 0, screenFill);
    delete bullet;
    expectBackdrop(309, 200, 4, 4);
    expectRingUntouched(309, 200, 4, 4);
}

}  // namespace
