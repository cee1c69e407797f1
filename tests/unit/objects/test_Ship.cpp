/*
 * Covers the ship's health, shot count, timed states, blinking and change of look. The timed
 * states share one flag word, and tick counts their timers down and clears each flag. Damage ties
 * the parts together: it lowers health, starts invulnerability, and ends the game when health runs
 * out. Drawing depends on the same timer, since moveTo hides an invulnerable ship on even values.
 */
#include "objects/Ship.h"

#include <functional>

#include "assets/resources.h"
#include "game/pacing.h"
#include "game/playfield.h"
#include "game/world.h"
#include "scores/highScores.h"
#include "support/scratchDir.h"
#include "unit/objects/objectTest.h"

namespace {

using fixture::frameColour;
using fixture::screenFill;

// Gives the flame set its own colour, 0x274080 against 0x204080 for the hull, so a pixel tells
// which look was drawn.
constexpr int thrustColour = 7;

class ShipTest : public fixture::ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        hull = makeSet("hull", 1, 8, 8);
        flame = makeSet("flame", 1, 8, 8, -1, -1, thrustColour);
        player = std::make_unique<Ship>(hull, flame, screenSurface, backdrop, 0, 0.0f, 0.0f);
    }

    SpriteSet* hull = nullptr;
    SpriteSet* flame = nullptr;
    std::unique_ptr<Ship> player;
};

// One row per timed state, so the same tests run on all of them. ticksToClear is the duration plus
// one, because the flag outlives the tick that brings the timer to 0: 100 becomes 101 and 500
// becomes 501.
struct TimedState {
    const char* name;
    std::function<void(Ship&)> start;
    int flag;
    int ticksToClear;
};

const TimedState timedStates[] = {
    {"invulnerable", [](Ship& s) { s.makeInvulnerable(); }, Invulnerable, 101},
    {"super shoot", [](Ship& s) { s.startSuperShoot(); }, SuperShoot, 501},
    {"hyperspace", [](Ship& s) { s.startHyperspace(); }, HyperspaceReady, 501},
};

TEST_F(ShipTest, StartsWithFullHealthNoFlagsAndOneShot) {
    EXPECT_EQ(player->getHealth(), fullHealth);
    EXPECT_EQ(player->getFlags(), 0);
    EXPECT_EQ(player->getShotsInFlight(), 0);
    EXPECT_EQ(player->getMaxShots(), 1);
    EXPECT_EQ(player->getScore(), 0);
    EXPECT_EQ(player->getSet(), hull);
}

TEST_F(ShipTest, EachTimedStateEndsOnTheTickAfterItsTimeRunsOut) {
    for (const TimedState& state : timedStates) {
        SCOPED_TRACE(state.name);
        Ship ship(hull, flame, screenSurface, backdrop, 0, 0, 0);
        state.start(ship);
        for (int t = 1; t < state.ticksToClear; ++t) ship.tick();
        // Compares the whole flag word, so a state that set another flag as well would fail.
        EXPECT_EQ(ship.getFlags(), state.flag);
        ship.tick();
        EXPECT_EQ(ship.getFlags(), 0);
    }
}

// The second start comes with 19 ticks left on the 100-tick state. The flag must then last 100
// more ticks and go on the next, which rules out both keeping the old 19 and adding them to the
// new time.
TEST_F(ShipTest, RestartingATimedStateReloadsItsTimer) {
    for (const TimedState& state : timedStates) {
        SCOPED_TRACE(state.name);
        Ship ship(hull, flame, screenSurface, backdrop, 0, 0, 0);
        state.start(ship);
        for (int t = 0; t < state.ticksToClear - 20; ++t) ship.tick();
        state.start(ship);
        for (int t = 1; t < state.ticksToClear; ++t) ship.tick();
        EXPECT_EQ(ship.getFlags(), state.flag) << "cleared early";
        ship.tick();
        EXPECT_EQ(ship.getFlags(), 0) << "durations added up";
    }
}

// Ending the state early has to undo both effects, the flag and the raised limit.
TEST_F(ShipTest, SuperShootLiftsTheShotLimitUntilItEnds) {
    player->startSuperShoot();
    EXPECT_EQ(player->getMaxShots(), 100);
    EXPECT_EQ(player->getSuperShootTimer(), 500);
    player->endSuperShoot();
    EXPECT_EQ(player->getMaxShots(), 1);
    EXPECT_EQ(player->getFlags(), 0);
}

TEST_F(ShipTest, DamageCostsHealthAndStartsInvulnerability) {
    player->damage(10);
    EXPECT_EQ(player->getHealth(), 90);
    EXPECT_EQ(player->getFlags(), Invulnerable);
    EXPECT_EQ(player->getInvulnerableTimer(), 100);
}

// The second hit neither costs health nor reloads the timer, which stands at 100 - 3 = 97.
// Starting hyperspace first shows that damage adds its flag without clearing others.
TEST_F(ShipTest, DamageWhileInvulnerableChangesNothing) {
    player->startHyperspace();
    player->damage(10);
    for (int t = 0; t < 3; ++t) player->tick();
    player->damage(5);
    EXPECT_EQ(player->getHealth(), 90);
    EXPECT_EQ(player->getInvulnerableTimer(), 97);
    EXPECT_EQ(player->getFlags(), Invulnerable | HyperspaceReady);
}

TEST_F(ShipTest, HealthRunningOutInsideDamageEndsTheGame) {
    // The game-over screen needs the real fonts (in the build's data
    // directory) and a high-score table (here a scratch one).
    setProgramDir(QUARVEX_BUILD_DIR);
    // Has to happen while the program directory is the build's; the switch after it keeps the
    // score file in the scratch directory.
    loadFonts();
    setProgramDir(dataRoot);
    writeFile(dataRoot + "/quarvex.scores", "someone 500\n");
    loadHighScores();
    delaysEnabled = false;
    // The global only borrows the ship that player owns.
    ship = player.get();
    gameState = Playing;
    player->setHealth(10);
    player->setScore(1230);

    player->damage(5);
    EXPECT_EQ(player->getHealth(), 5);
    for (int t = 0; t < 50; ++t) player->tick();
    player->damage(5);
    EXPECT_EQ(player->getHealth(), 5) << "hurt while invulnerable";
    EXPECT_EQ(gameState, Playing);
    // Makes 101 ticks in all since the first hit, so invulnerability is over and the next 5 points
    // take health from 5 to 0.
    for (int t = 50; t < 101; ++t) player->tick();
    player->damage(5);

    EXPECT_EQ(player->getHealth(), 0);
    // Damage runs the whole end of the game before it returns: the score of 1230 goes above the
    // 500 in the table, then is reset.
    EXPECT_EQ(gameState, Menu);
    EXPECT_EQ(player->getScore(), 0);
    EXPECT_EQ(highScores[0]->score, 1230);
    // Keeps the global from pointing at a ship that is destroyed with the fixture.
    ship = nullptr;
}

// The sum is capped at fullHealth but has no lower limit: 90 + 20 gives 100, and -5 + 20 gives 15.
TEST_F(ShipTest, AddHealthStopsAtFull) {
    struct Case {
        int health, amount, expected;
    };
    const Case cases[] = {
        {fullHealth - 10, 20, fullHealth}, {fullHealth, 20, fullHealth}, {50, 20, 70}, {-5, 20, 15}};
    for (const Case& c : cases) {
        player->setHealth(c.health);
        player->addHealth(c.amount);
        EXPECT_EQ(player->getHealth(), c.expected) << c.health << " + " << c.amount;
    }
}

// The first removal must leave 0 and not -1, or the count after two shots and one removal would be
// 0.
TEST_F(ShipTest, ShotCountNeverFallsBelowZero) {
    player->removeShot();
    EXPECT_EQ(player->getShotsInFlight(), 0);
    player->addShot();
    player->addShot();
    player->removeShot();
    EXPECT_EQ(player->getShotsInFlight(), 1);
}

// Frame n leaves the timer at 100 - n, so frame 1 shows the ship at 99 and frame 2 hides it at 98.
// Frame 100 hides it at 0, and frame 101 clears the flag, after which the ship stays visible. The
// pixel at (104, 104) lies right of the 2-pixel transparent band.
TEST_F(ShipTest, InvulnerableShipIsHiddenOnEvenTimersAndDrawnOnOdd) {
    player->moveTo(100, 100);
    player->makeInvulnerable();
    // One play frame after another: erase, tick, draw in place.
    for (int frame = 1; frame <= 103; ++frame) {
        player->erase();
        player->tick();
        player->moveTo(100, 100);
        const int timer = player->getInvulnerableTimer();
        const bool shown = frame > 100 || timer % 2 != 0;
        ASSERT_EQ(pixelAt(screenSurface, 104, 104), shown ? frameColour(0) : fixture::backdropColour(104, 104))
            << "frame " << frame << ", timer " << timer;
    }
    EXPECT_EQ(player->getFlags(), 0);
}

// While hidden, moveTo erases the old image and stores the new position without drawing there.
// Skipping the erase would leave a ship behind at (200, 150).
TEST_F(ShipTest, HiddenFrameWipesThePreviousPlaceAndLeavesTheNewOneAlone) {
    player->moveTo(100, 100);
    player->makeInvulnerable();
    player->tick();  // 99: shown
    player->moveTo(200, 150);
    expectFrameAt(200, 150, 8, 8, 0, screenFill);
    player->tick();  // 98: hidden
    player->moveTo(220, 160);
    expectBackdrop(200, 150, 8, 8);
    expectUntouched(220, 160, 8, 8);
    EXPECT_EQ(player->getX(), 220);
}

TEST_F(ShipTest, ThrustSwapsTheLookAndNormalSwapsItBack) {
    player->showThrust();
    EXPECT_EQ(player->getSet(), flame);
    player->moveTo(50, 60);
    expectFrameAt(50, 60, 8, 8, thrustColour, screenFill);
    player->showNormal();
    EXPECT_EQ(player->getSet(), hull);
    player->moveTo(50, 60);
    expectFrameAt(50, 60, 8, 8, 0, screenFill);
}

}  // namespace
