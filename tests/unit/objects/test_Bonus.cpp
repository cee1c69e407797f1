/*
 * Runs a bonus through its life of 300 updates and checks by pixel which frame it shows and when
 * it wipes itself. Each step calls update and then moveTo, so the frame chosen by the first is on
 * screen for the check.
 */
#include "objects/Bonus.h"

#include <string>
#include <vector>

#include "unit/objects/objectTest.h"

namespace {

using fixture::screenFill;

class BonusTest : public fixture::ObjectTest {};

TEST_F(BonusTest, FramesCountDownWithTheLife) {
    struct Case {
        int frameCount;
        std::vector<int> shown;
    };
    // The shown frame is the remaining life modulo the frame count: the first update leaves 299,
    // and 299 % 6 = 5.
    const Case cases[] = {{6, {5, 4, 3, 2, 1, 0, 5, 4}}, {1, {0, 0, 0}}, {4, {3, 2, 1, 0, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameCount) + " frames");
        SpriteSet* gem = makeSet("gem" + std::to_string(c.frameCount), c.frameCount, 8, 8);
        Bonus bonus(gem, screenSurface, backdrop, 0, 8.0f, 8.0f);
        bonus.setX(400);
        bonus.setY(300);
        for (int frame : c.shown) {
            ASSERT_TRUE(bonus.update());
            bonus.moveTo(bonus.getX(), bonus.getY());
            expectFrameAt(400, 300, 8, 8, frame, screenFill);
            // Forces the next round to draw afresh, as a stale image can't pass.
            fillRgb(screenSurface, nullptr, screenFill);
        }
    }
}

TEST_F(BonusTest, ExpiresOnTheThreeHundredAndFirstUpdateWipingItself) {
    SpriteSet* gem = makeSet("gem", 3, 8, 8);
    auto* bonus = new Bonus(gem, screenSurface, backdrop, 0, 8.0f, 8.0f);
    bonus->setX(20);
    bonus->setY(40);
    for (int update = 0; update < 300; ++update) {
        ASSERT_TRUE(bonus->update()) << "update " << update + 1;
        bonus->moveTo(20, 40);
    }
    EXPECT_EQ(bonus->getLife(), 0);
    EXPECT_FALSE(bonus->update());
    expectBackdrop(20, 40, 8, 8);
    expectRingUntouched(20, 40, 8, 8);

    // Makes a second wipe visible: expiry has already erased the bonus, so deleting it must leave
    // the screen alone.
    fillRgb(screenSurface, nullptr, screenFill);
    delete bonus;
    expectUntouched(20, 40, 8, 8);
}

}  // namespace
