/*
 * Tests the base behaviour of a sprite: choosing a frame by angle, drawing, erasing from the
 * backdrop, turning and colliding. draw paints at a given place and leaves the stored position
 * alone, while moveTo paints and stores it, so that erase later knows which rectangle to restore.
 * Pixel checks use a plain screen and a patterned backdrop, which tells drawn, erased and
 * untouched areas apart.
 */
#include "objects/Sprite.h"

#include "unit/objects/objectTest.h"

namespace {

using fixture::frameColour;
using fixture::screenFill;

class SpriteTest : public fixture::ObjectTest {};

TEST_F(SpriteTest, DrawShowsTheFrameTheAngleSelectsWithBlackTransparent) {
    // The frame is the angle divided by 6, rounded down, so angle 360 needs a frame 60 and the set
    // has 61.
    SpriteSet* wheel = makeSet("wheel", 61, 8, 6);
    struct Case {
        int angle;
        int frame;
    };
    const Case cases[] = {{0, 0}, {5, 0}, {6, 1}, {90, 15}, {354, 59}, {360, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        fillRgb(screenSurface, nullptr, screenFill);
        Sprite sprite(wheel, screenSurface, backdrop, c.angle, 0, 0);
        sprite.setX(7);
        sprite.setY(9);
        sprite.draw(100, 50);
        EXPECT_EQ(sprite.getFrame(), wheel->getFrame(c.frame));
        expectFrameAt(100, 50, 8, 6, c.frame, screenFill);
        expectRingUntouched(100, 50, 8, 6);
        // The stored place is still (7, 9) although the image went to (100, 50).
        EXPECT_EQ(sprite.getX(), 7);
        EXPECT_EQ(sprite.getY(), 9);
    }
}

TEST_F(SpriteTest, MoveToDrawsAtTheNewPlaceThenStoresIt) {
    SpriteSet* block = makeSet("block", 1, 8, 8);
    Sprite sprite(block, screenSurface, backdrop, 0, 0, 0);
    sprite.moveTo(200, 120);
    EXPECT_EQ(sprite.getX(), 200);
    EXPECT_EQ(sprite.getY(), 120);
    expectFrameAt(200, 120, 8, 8, 0, screenFill);
}

TEST_F(SpriteTest, EraseRestoresExactlyTheDeclaredRectangleFromTheBackdrop) {
    // Images larger than declared: the draw covers the image, the erase only
    // the declared rectangle.
    SpriteSet* wide = makeSet("wide", 1, 16, 12, 10, 6);
    Sprite sprite(wide, screenSurface, backdrop, 0, 0, 0);
    sprite.moveTo(300, 200);
    sprite.erase();
    // The band of the 16-pixel image is 4 wide, so the body starts at x 304. After the erase of
    // columns 300 to 309 and rows 200 to 205, the body remains in columns 310 to 315 and, below
    // row 205, in columns 304 to 309.
    expectBackdrop(300, 200, 10, 6);
    expectUntouched(299, 199, 18, 1);
    expectUntouched(299, 200, 1, 12);
    const auto frameBody = [](int, int) { return frameColour(0); };
    expectRect(310, 200, 6, 12, frameBody, "image beyond the declared width");
    expectRect(304, 206, 6, 6, frameBody, "image beyond the declared height");
    expectUntouched(300, 206, 4, 6);
}

// The image must lose its hidden part and not slide into view: at (-4, -3), screen pixel (0, 0)
// shows image pixel (4, 3). The checks skip points off the screen, so for the last two cases
// nothing is compared.
TEST_F(SpriteTest, PartlyOffScreenSpritesClipWithoutShiftingTheImage) {
    SpriteSet* block = makeSet("block", 1, 8, 8);
    struct Case {
        int x, y;
    };
    const Case cases[] = {{-4, -3}, {636, 477}, {-6, 476}, {635, -7}, {-100, -100}, {700, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        fillRgb(screenSurface, nullptr, screenFill);
        Sprite sprite(block, screenSurface, backdrop, 0, 0, 0);
        sprite.moveTo(c.x, c.y);
        expectFrameAt(c.x, c.y, 8, 8, 0, screenFill);
        sprite.erase();
        // The clipped part of the backdrop lands on the same screen pixels.
        expectBackdrop(c.x, c.y, 8, 8);
        expectRingUntouched(c.x, c.y, 8, 8);
    }
}

// A turn is 6 degrees, left adding and right subtracting. Passing either end lands on a fixed
// heading and not on the remainder: 357 + 6 gives 0, not 3, and 3 - 6 gives 354, not 357.
TEST_F(SpriteTest, TurningStaysOnTheRingOfSixtyHeadings) {
    SpriteSet* block = makeSet("block", 1, 8, 8);
    struct Case {
        int from;
        bool left;
        int to;
    };
    const Case cases[] = {{0, true, 6},  {348, true, 354}, {354, true, 0},  {357, true, 0},
                          {6, false, 0}, {0, false, 354},  {3, false, 354}, {90, false, 84}};
    for (const Case& c : cases) {
        Sprite sprite(block, screenSurface, backdrop, c.from, 0, 0);
        c.left ? sprite.turnLeft() : sprite.turnRight();
        EXPECT_EQ(sprite.getAngle(), c.to) << c.from << (c.left ? " left" : " right");
    }
}

// Each box is cut by a tenth of the size on every side, and touching edges count as a hit. With
// big at 200 its box ends at 236; odd at 234 starts its box at 235.5 and hits, at 235 it starts at
// 236.5 and misses. The half pixels matter here.
TEST_F(SpriteTest, HitBoxesAreTheClosedInnerEightyPercent) {
    SpriteSet* big = makeSet("big", 1, 40, 40);
    SpriteSet* odd = makeSet("odd", 1, 15, 15);
    struct Case {
        SpriteSet* first;
        SpriteSet* second;
        int dx, dy;
        bool collide;
    };
    // 40 x 40: boxes 4..36, so they touch 32 apart. 15 x 15: boxes 1.5..13.5.
    const Case cases[] = {
        {big, big, 0, 0, true},    {big, big, 32, 0, true},  {big, big, 33, 0, false},   {big, big, 0, -32, true},
        {big, big, 0, 33, false},  {big, big, 32, 32, true}, {big, big, -32, 33, false}, {odd, odd, 12, 12, true},
        {odd, odd, 13, 0, false},  {big, odd, 34, 10, true}, {big, odd, 35, 10, false},  {big, odd, -9, -9, true},
        {big, odd, -10, 0, false},
    };
    for (const Case& c : cases) {
        Sprite a(c.first, screenSurface, backdrop, 0, 0, 0);
        Sprite b(c.second, screenSurface, backdrop, 0, 0, 0);
        a.setX(200);
        a.setY(200);
        b.setX(200 + c.dx);
        b.setY(200 + c.dy);
        EXPECT_EQ(a.collidesWith(b), c.collide) << "offset " << c.dx << ", " << c.dy;
        // The result must not depend on which sprite asks, even with different sizes.
        EXPECT_EQ(b.collidesWith(a), c.collide) << "reversed, offset " << c.dx << ", " << c.dy;
        EXPECT_TRUE(a.collidesWith(a));
    }
}

}  // namespace
