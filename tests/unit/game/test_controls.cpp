/*
 * Drives the ship by way of the play frame's own functions and checks the globals they change: the
 * ship, the held-direction flags, the bullets and gameState. Steering and motion tests set the
 * flags or velocity by hand and call steerShip and moveShip, while the input tests queue SDL
 * events and run a whole playFrame. Since all this state is shared, the fixture drops waiting
 * events and starts a new game before each test. Tables of cases feed the parameterised tests, one
 * named test per row.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "assets/SpriteSet.h"
#include "assets/resources.h"
#include "game/controls.h"
#include "game/mainLoop.h"
#include "game/pacing.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "support/events.h"
#include "support/realGameEnvironment.h"

namespace {

// Registered while globals are initialised, because gtest must know the environment before it runs
// the tests. gtest owns and deletes the object, and the variable exists only to make the call
// happen.
const auto* const gameEnvironment = ::testing::AddGlobalTestEnvironment(new RealGameEnvironment);

// A fresh level 1 before every test, with no aliens on the field.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        discardEvents();
        startNewGame();
        // Has to follow startNewGame, or it would clear the last game's aliens and leave those of
        // the new level.
        clearAliens();
        gameState = Playing;
        quitRequested = false;
    }

    static void clearAliens() {
        // A reference to the slot itself, so that it is nulled and no pointer to a deleted alien
        // stays in the array.
        for (Alien*& alien : aliens) {
            delete alien;
            alien = nullptr;
        }
    }

    // Sets the whole motion state at once. Angles are in degrees with 90 facing up, and y grows
    // downward, so upward speed is negative.
    static void placeShip(int x, int y, float vx, float vy, int angle) {
        ship->setX(x);
        ship->setY(y);
        ship->setVx(vx);
        ship->setVy(vy);
        ship->setAngle(angle);
    }

    // One frame of the ship's own motion, as the play frame runs it.
    static void steerAndMove() {
        // Steering comes first, so a change of speed already counts in the same frame's move.
        steerShip();
        moveShip();
    }

    static int shipBullets() {
        int count = 0;
        // Empty slots are null, and each comparison adds 0 or 1.
        for (const Bullet* bullet : playerBullets) count += bullet != nullptr;
        return count;
    }

    // Looks at the waiting events without removing them, so a test can check what playFrame left
    // and then let the next frame read it.
    static std::vector<SDL_Event> queuedEvents() {
        std::vector<SDL_Event> events(64);
        const int n = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT, SDL_ALLEVENTS);
        // SDL returns -1 on failure, which becomes an empty list here.
        events.resize(n > 0 ? n : 0);
        return events;
    }
};

// Thrust from rest facing up: half a pixel per frame is not yet a move.
TEST_F(ControlsTest, ThrustFromRestMovesOnlyOnceAWholePixelIsReached) {
    placeShip(300, 200, 0.0f, 0.0f, 90);
    upHeld = true;

    steerAndMove();
    EXPECT_FLOAT_EQ(ship->getVy(), -0.5f);
    // The sideways part of a thrust at 90 degrees is a rounded cosine, so it may be a hair away
    // from 0.
    EXPECT_NEAR(ship->getVx(), 0.0f, 1e-6f);
    EXPECT_EQ(ship->getY(), 200);
    EXPECT_EQ(ship->getX(), 300);
    EXPECT_EQ(ship->getSet(), thrustShipSet);

    steerAndMove();
    // The second thrust brings the speed to a whole pixel, and the move in the same frame takes y
    // from 200 to 199.
    EXPECT_FLOAT_EQ(ship->getVy(), -1.0f);
    EXPECT_EQ(ship->getY(), 199);
    EXPECT_EQ(ship->getX(), 300);
}

// One steering step from a velocity of (1, -1), so that an axis the thrust should not touch can be
// seen to keep its value. A turn is 6 degrees and a thrust adds 0.5 along the heading: at 180
// degrees vx goes from 1.0 to 0.5.
struct SteerCase {
    const char* name;
    int angle;
    bool up, left, right;
    int expectedAngle;
    float expectedVx, expectedVy;
};

// Names the case in gtest messages.
void PrintTo(const SteerCase& c, std::ostream* out) { *out << c.name; }

class SteerTest : public ControlsTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerTest, HeldDirectionsTurnAndThrust) {
    const SteerCase& c = GetParam();
    placeShip(300, 200, 1.0f, -1.0f, c.angle);
    upHeld = c.up;
    // Left and right may be held together, and the right turn is made first. From 3 degrees the
    // other order would pass through 9 and end on 3, where the table expects 0.
    leftHeld = c.left;
    rightHeld = c.right;
    downHeld = true;  // never has an effect

    steerShip();

    EXPECT_EQ(ship->getAngle(), c.expectedAngle);
    EXPECT_NEAR(ship->getVx(), c.expectedVx, 1e-6f);
    EXPECT_NEAR(ship->getVy(), c.expectedVy, 1e-6f);
    // Steering with Up shows the thrust set. Without Up it leaves the set alone, so here the ship
    // still has the normal one it started with.
    EXPECT_EQ(ship->getSet(), c.up ? thrustShipSet : shipSet);
}

// The last argument names each test after its row. gtest accepts only letters, digits and
// underscores there and wants each name once, so row names have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, SteerTest,
    ::testing::Values(SteerCase{"nothingHeld", 90, false, false, false, 90, 1.0f, -1.0f},
                      SteerCase{"rightWrapsBelowZero", 0, false, false, true, 354, 1.0f, -1.0f},
                      SteerCase{"leftWrapsAbove359", 354, false, true, false, 0, 1.0f, -1.0f},
                      SteerCase{"leftTurnsCounterClockwise", 90, false, true, false, 96, 1.0f, -1.0f},
                      // Off the ring of headings, only right-then-left ends on 0.
                      SteerCase{"bothTurnsRightFirst", 3, false, true, true, 0, 1.0f, -1.0f},
                      // Thrust uses the heading before the turn of the same frame.
                      SteerCase{"thrustRightThenTurn", 0, true, true, false, 6, 1.5f, -1.0f},
                      SteerCase{"thrustLeftward", 180, true, false, false, 180, 0.5f, -1.0f},
                      SteerCase{"thrustDown", 270, true, false, false, 270, 1.0f, -0.5f}),
    [](const ::testing::TestParamInfo<SteerCase>& info) { return std::string(info.param.name); });

// Positions at or near the far edges are written relative to 640 - w and
// 480 - h, w and h being the size of the ship's current set.
constexpr int farEdge = 100000;

// A start and the state expected after a number of frames. Positions near the right or bottom edge
// are written as farEdge minus a distance, since the real limit depends on the size of the loaded
// set.
struct MotionCase {
    const char* name;
    int x, y;
    float vx, vy;
    int frames;
    int expectedX, expectedY;
    float expectedVx, expectedVy;
};

// Names the case in gtest messages.
void PrintTo(const MotionCase& c, std::ostream* out) { *out << c.name; }

class MotionTest : public ControlsTest, public ::testing::WithParamInterface<MotionCase> {
protected:
    // Numbers from 50000 up count from the limit, smaller ones are plain pixels. With a ship 40
    // wide, for instance, the limit is 600 and farEdge - 1 becomes 600 + (99999 - 100000) = 599.
    static int resolve(int position, int limit) {
        return position >= farEdge / 2 ? limit + (position - farEdge) : position;
    }
};

TEST_P(MotionTest, VelocityMovesByWholePixelsAndBouncesAtTheEdges) {
    const MotionCase& c = GetParam();
    // The ship's position is its top-left corner, so the limits are the window's size less the
    // ship's.
    const int right = 640 - shipSet->getWidth();
    const int bottom = 480 - shipSet->getHeight();
    placeShip(resolve(c.x, right), resolve(c.y, bottom), c.vx, c.vy, 90);
    // With nothing held, steerShip leaves the velocity alone and the result is moveShip's work
    // only.
    upHeld = leftHeld = rightHeld = downHeld = false;

    // The edges differ. Left and top bounce only if the move would go below 0: from 2 at speed -3
    // the ship lands on 0 with speed 3, while -0.5 at 0 truncates to no move and keeps its sign.
    // Right and bottom bounce on reaching the limit, so a ship resting there reverses every frame,
    // and three frames turn 0.5 into -0.5.
    for (int i = 0; i < c.frames; ++i) {
        steerAndMove();
    }

    EXPECT_EQ(ship->getX(), resolve(c.expectedX, right));
    EXPECT_EQ(ship->getY(), resolve(c.expectedY, bottom));
    EXPECT_FLOAT_EQ(ship->getVx(), c.expectedVx);
    EXPECT_FLOAT_EQ(ship->getVy(), c.expectedVy);
    // moveShip also writes the ship's position to shipTargetX and shipTargetY, and it must be the
    // place after clamping to the edge.
    EXPECT_EQ(shipTargetX, ship->getX());
    EXPECT_EQ(shipTargetY, ship->getY());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MotionTest,
    ::testing::Values(
        MotionCase{"truncatesTowardZero", 300, 200, 2.9f, -2.9f, 1, 302, 198, 2.9f, -2.9f},
        MotionCase{"leftEdgeClampsAndReverses", 2, 200, -3.0f, 0.0f, 1, 0, 200, 3.0f, 0.0f},
        MotionCase{"leftEdgeThenMovesRight", 2, 200, -3.0f, 0.0f, 2, 3, 200, 3.0f, 0.0f},
        MotionCase{"atLeftEdgeSlowDriftDoesNotBounce", 0, 200, -0.5f, 0.0f, 1, 0, 200, -0.5f, 0.0f},
        MotionCase{"atLeftEdgeWholePixelBounces", 0, 200, -1.0f, 0.0f, 1, 0, 200, 1.0f, 0.0f},
        MotionCase{"restingAtRightReversesEveryFrame", farEdge, 200, 0.5f, 0.0f, 1, farEdge, 200, -0.5f, 0.0f},
        MotionCase{"restingAtRightNegativeDriftReverses", farEdge, 200, -0.5f, 0.0f, 1, farEdge, 200, 0.5f, 0.0f},
        MotionCase{"restingAtRightThreeFrames", farEdge, 200, 0.5f, 0.0f, 3, farEdge, 200, -0.5f, 0.0f},
        MotionCase{"reachingRightEdgeBounces", farEdge - 1, 200, 1.0f, 0.0f, 1, farEdge, 200, -1.0f, 0.0f},
        MotionCase{"oneShortOfRightEdgeMoves", farEdge - 2, 200, 1.0f, 0.0f, 1, farEdge - 1, 200, 1.0f, 0.0f},
        MotionCase{"beyondRightEdgeClamps", farEdge - 3, 200, 7.5f, 0.0f, 1, farEdge, 200, -7.5f, 0.0f},
        MotionCase{"topEdgeReachedExactlyKeepsSpeed", 300, 1, 0.0f, -1.5f, 1, 300, 0, 0.0f, -1.5f},
        MotionCase{"aboveTopClampsAndReverses", 300, 2, 0.0f, -3.0f, 1, 300, 0, 0.0f, 3.0f},
        MotionCase{"restingAtBottomReverses", 300, farEdge, 0.0f, 0.5f, 1, 300, farEdge, 0.0f, -0.5f},
        MotionCase{"cornerBouncesBothAxes", 1, farEdge - 1, -2.0f, 2.0f, 1, 0, farEdge, 2.0f, -2.0f}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

// The edge is taken from the set the ship shows at that moment.
TEST_F(ControlsTest, EdgeUsesTheWidthOfTheShipsCurrentSet) {
    SpriteSet* narrow = bulletSet;  // drawn by frame 0 at angle 0
    ASSERT_NE(narrow->getWidth(), shipSet->getWidth()) << "the probe needs a set of another width";
    ship->setSet(narrow);
    // A move of 30 from 610 reaches 640, which is past the limit for a set of any width, so the
    // ship must be put back to 640 less the width of the set it shows.
    placeShip(610, 200, 30.0f, 0.0f, 0);
    moveShip();
    EXPECT_EQ(ship->getX(), 640 - narrow->getWidth());
    EXPECT_FLOAT_EQ(ship->getVx(), -30.0f);
    ship->showNormal();
}

TEST_F(ControlsTest, MoveTicksTheShipsTimersOncePerFrame) {
    ship->makeInvulnerable();
    moveShip();
    // The timer starts at 100, so 99 means exactly one tick.
    EXPECT_EQ(ship->getInvulnerableTimer(), 99);
}

// Gathers the four global flags so that one comparison covers them all, including those an event
// should have left alone.
struct HeldFlags {
    bool left, right, up, down;
    bool operator==(const HeldFlags& o) const {
        return left == o.left && right == o.right && up == o.up && down == o.down;
    }
};

// gtest uses this to print the flags by name when a comparison fails.
std::ostream& operator<<(std::ostream& out, const HeldFlags& f) {
    return out << "{left " << f.left << ", right " << f.right << ", up " << f.up << ", down " << f.down << "}";
}

enum class Input { KeyDown, KeyUp, Axis };

// One input event with all four flags before and after it. `value` matters only in axis rows.
struct FlagCase {
    const char* name;
    Input input;
    int code;  // key, or axis number
    Sint16 value;
    HeldFlags before, after;
};

// Names the case in gtest messages.
void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }

class HeldFlagTest : public ControlsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(HeldFlagTest, EventSetsOrClearsTheHeldDirections) {
    // The stick acts by a threshold of 3200. Beyond it the flag of that side is set, and the
    // opposite flag is kept: -3201 with right held ends with both. Strictly inside it both flags
    // of the axis are cleared. At exactly 3200 or -3200 nothing changes.
    const FlagCase& c = GetParam();
    leftHeld = c.before.left;
    rightHeld = c.before.right;
    upHeld = c.before.up;
    downHeld = c.before.down;
    // clang-format off
    switch (c.input) {
        case Input::KeyDown: pushKey(static_cast<SDLKey>(c.code), true); break;
        case Input::KeyUp: pushKey(static_cast<SDLKey>(c.code), false); break;
        case Input::Axis: pushAxis(static_cast<Uint8>(c.code), c.value); break;
    }
    // clang-format on

    playFrame();

    // The outer parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ((HeldFlags{leftHeld, rightHeld, upHeld, downHeld}), c.after);
    // Even an event that changes no flag must have been taken off the queue.
    EXPECT_TRUE(queuedEvents().empty());
}

// The values stand in the order left, right, up, down, here and in the table's braces.
constexpr HeldFlags none{false, false, false, false};
constexpr HeldFlags all{true, true, true, true};
constexpr HeldFlags leftAndRight{true, true, false, false};
constexpr HeldFlags upAndDown{false, false, true, true};

INSTANTIATE_TEST_SUITE_P(
    Table, HeldFlagTest,
    ::testing::Values(
        FlagCase{"keyLeftDown", Input::KeyDown, SDLK_LEFT, 0, none, {true, false, false, false}},
        FlagCase{"keyRightDown", Input::KeyDown, SDLK_RIGHT, 0, none, {false, true, false, false}},
        FlagCase{"keyUpDown", Input::KeyDown, SDLK_UP, 0, none, {false, false, true, false}},
        FlagCase{"keyDownDown", Input::KeyDown, SDLK_DOWN, 0, none, {false, false, false, true}},
        FlagCase{"keyLeftUp", Input::KeyUp, SDLK_LEFT, 0, all, {false, true, true, true}},
        FlagCase{"keyRightUp", Input::KeyUp, SDLK_RIGHT, 0, all, {true, false, true, true}},
        FlagCase{"keyUpUp", Input::KeyUp, SDLK_UP, 0, all, {true, true, false, true}},
        FlagCase{"keyDownUp", Input::KeyUp, SDLK_DOWN, 0, all, {true, true, true, false}},
        FlagCase{"otherKeyUpIgnored", Input::KeyUp, SDLK_a, 0, all, all},
        FlagCase{"stickLeft", Input::Axis, 0, -3201, {false, true, false, false}, {true, true, false, false}},
        FlagCase{"stickRight", Input::Axis, 0, 3201, none, {false, true, false, false}},
        FlagCase{"stickXAtMinusThresholdSetsNothing", Input::Axis, 0, -3200, none, none},
        FlagCase{"stickXAtMinusThresholdClearsNothing", Input::Axis, 0, -3200, leftAndRight, leftAndRight},
        FlagCase{"stickXAtThresholdClearsNothing", Input::Axis, 0, 3200, leftAndRight, leftAndRight},
        FlagCase{"stickXInsideMinusClears", Input::Axis, 0, -3199, all, upAndDown},
        FlagCase{"stickXInsideClears", Input::Axis, 0, 3199, all, upAndDown},
        FlagCase{"stickUp", Input::Axis, 1, -32768, none, {false, false, true, false}},
        FlagCase{"stickDown", Input::Axis, 1, 32767, none, {false, false, false, true}},
        FlagCase{"stickYAtThresholdClearsNothing", Input::Axis, 1, 3200, upAndDown, upAndDown},
        FlagCase{"stickYAtMinusThresholdSetsNothing", Input::Axis, 1, -3200, none, none},
        FlagCase{"stickYInsideMinusClears", Input::Axis, 1, -3199, all, leftAndRight},
        FlagCase{"stickYInsideClears", Input::Axis, 1, 3199, all, leftAndRight},
        FlagCase{"otherAxisIgnored", Input::Axis, 2, 0, all, all}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// Releasing Up shows the normal ship; centring the stick only clears flags.
TEST_F(ControlsTest, UpReleaseShowsTheNormalShipButCentringTheStickDoesNot) {
    upHeld = true;
    // The thrust set is shown by hand, so the frame begins as if the ship had been thrusting.
    ship->showThrust();
    pushAxis(1, 0);
    playFrame();
    EXPECT_FALSE(upHeld);
    // The frame steers as well, but steering without Up does not change the set. Going back to the
    // normal one is the work of the key's release.
    EXPECT_EQ(ship->getSet(), thrustShipSet);

    upHeld = true;
    pushKey(SDLK_UP, false);
    playFrame();
    EXPECT_FALSE(upHeld);
    EXPECT_EQ(ship->getSet(), shipSet);
}

TEST_F(ControlsTest, DownArrowAndDownwardStickLeaveTheShipAlone) {
    placeShip(shipStartX, shipStartY, 0.0f, 0.0f, 90);
    pushKeyDown(SDLK_DOWN);
    pushAxis(1, 32767);
    playFrame();
    // The first frame reads both events. The second begins with downHeld already set, so a held
    // direction gets its chance to act too.
    playFrame();
    EXPECT_TRUE(downHeld);
    EXPECT_EQ(ship->getX(), shipStartX);
    EXPECT_EQ(ship->getY(), shipStartY);
    EXPECT_EQ(ship->getVx(), 0.0f);
    EXPECT_EQ(ship->getVy(), 0.0f);
    EXPECT_EQ(ship->getAngle(), 90);
}

// Space and button 0 fire from the middle of the ship; a press fires once.
TEST_F(ControlsTest, SpaceAndButtonZeroFireOneShotEach) {
    for (const bool useButton : {false, true}) {
        // The second pass needs a fresh game, because the first one left a bullet in flight and a
        // recoil on the ship.
        startNewGame();
        clearAliens();
        placeShip(300, 200, 0.0f, 0.0f, 0);
        if (useButton) {
            pushButtonDown(0);
        } else {
            pushKeyDown(SDLK_SPACE);
        }
        playFrame();
        EXPECT_EQ(ship->getShotsInFlight(), 1) << "button " << useButton;
        ASSERT_EQ(shipBullets(), 1);
        const Bullet* bullet = playerBullets[0];
        // Fired from (319, 219) at angle 0 and moved once, 9 pixels right.
        EXPECT_EQ(bullet->getY(), 219);
        EXPECT_EQ(bullet->getX(), 319 + 9);
        EXPECT_EQ(bullet->getDirection(), 0);
        // The recoil pushes the ship back along its facing.
        EXPECT_FLOAT_EQ(ship->getVx(), -2.0f);

        // No event is queued before this frame, not even a release, so a second bullet could only
        // come from treating the key as held.
        playFrame();
        EXPECT_EQ(ship->getShotsInFlight(), 1) << "a held key fires once";
    }
}

TEST_F(ControlsTest, JumpWithoutHyperspaceDoesNothingAndTheQueueGoesOn) {
    placeShip(300, 200, 0.0f, 0.0f, 90);
    // Makes steering visible: if it runs, the angle goes from 90 to 96.
    leftHeld = true;
    pushKeyDown(SDLK_h);
    pushButtonDown(3);
    // Queued after both jump inputs, so the shot proves that a refused jump does not end the
    // polling.
    pushKeyDown(SDLK_SPACE);

    playFrame();

    EXPECT_TRUE(queuedEvents().empty());
    EXPECT_EQ(ship->getShotsInFlight(), 1);
    EXPECT_EQ(ship->getFlags() & Invulnerable, 0);
    EXPECT_EQ(ship->getAngle(), 96) << "steering still runs";
    EXPECT_EQ(ship->getX(), 300);
    // Recoil of the shot at angle 90 is two pixels per frame downward.
    EXPECT_EQ(ship->getY(), 202);
}

struct JumpCase {
    const char* name;
    bool useButton;
};

// Names the case in gtest messages.
void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

class JumpTest : public ControlsTest, public ::testing::WithParamInterface<JumpCase> {};

// With hyperspace ready, H (or button 3) relocates the ship, makes it
// invulnerable, ends the polling and skips steering for the frame.
TEST_P(JumpTest, JumpRelocatesTheShipAndEndsTheFramesInput) {
    // Called once, before the loop, so every jump after the first also shows that the one before
    // left hyperspace ready.
    ship->startHyperspace();
    // The landing place is known only as a range, so many jumps are made to test its bounds.
    for (int jump = 0; jump < 40; ++jump) {
        // Drops the Space that the last jump left waiting, which would otherwise fire in this
        // frame.
        discardEvents();
        // Both speeds are below one pixel, so the move that follows the jump truncates to nothing
        // and the ship stays where it landed.
        placeShip(5, 5, 0.75f, -0.75f, 90);
        // Held on purpose: if the frame did steer, the angle would become 96 and vy -1.25.
        upHeld = leftHeld = true;
        if (GetParam().useButton) {
            pushButtonDown(3);
        } else {
            pushKeyDown(SDLK_h);
        }
        // Waits behind the jump. As the jump ends the polling, it must still be in the queue after
        // the frame and no shot may have been fired.
        pushKeyDown(SDLK_SPACE);

        playFrame();

        ASSERT_GE(ship->getX(), fieldMargin);
        ASSERT_LT(ship->getX(), fieldEndX);
        ASSERT_GE(ship->getY(), fieldMargin);
        ASSERT_LT(ship->getY(), fieldEndY);
        ASSERT_NE(ship->getFlags() & Invulnerable, 0);
        ASSERT_EQ(ship->getInvulnerableTimer(), 99) << "100 frames, one tick made";
        ASSERT_NE(ship->getFlags() & HyperspaceReady, 0) << "a jump does not use up hyperspace";
        ASSERT_EQ(ship->getAngle(), 90) << "no turn in the jump frame";
        ASSERT_FLOAT_EQ(ship->getVx(), 0.75f) << "no thrust in the jump frame";
        ASSERT_FLOAT_EQ(ship->getVy(), -0.75f);
        // The normal set although Up is held, since the thrust picture is shown by steering, which
        // was skipped.
        ASSERT_EQ(ship->getSet(), shipSet);
        ASSERT_FALSE(hyperspaceJumped) << "cleared at the end of the frame";
        ASSERT_EQ(ship->getShotsInFlight(), 0);
        const std::vector<SDL_Event> left = queuedEvents();
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(left[0].type, SDL_KEYDOWN);
        ASSERT_EQ(left[0].key.keysym.sym, SDLK_SPACE);
    }

    // The waiting Space is handled by the next frame, which steers again.
    const int x = ship->getX();
    playFrame();
    EXPECT_EQ(ship->getShotsInFlight(), 1);
    EXPECT_EQ(ship->getAngle(), 96);
    // Only x is compared. At 90 degrees both the recoil and the thrust act on y, while the vx of
    // 0.75 still truncates to no move.
    EXPECT_EQ(ship->getX(), x) << "the ship keeps its sub-pixel speed";
}

INSTANTIATE_TEST_SUITE_P(Inputs, JumpTest, ::testing::Values(JumpCase{"keyH", false}, JumpCase{"button3", true}),
                         [](const ::testing::TestParamInfo<JumpCase>& info) {
                             return std::string(info.param.name);
                         });

// Pause, menu and quit change the state but the rest of the queue is still
// read as play input in the same frame.
TEST_F(ControlsTest, PauseMenuAndQuitKeepPolling) {
    pushKeyDown(SDLK_p);
    // Comes after the pause key, so leftHeld shows that it was still read as play input in the
    // same frame.
    pushKeyDown(SDLK_LEFT);
    playFrame();
    EXPECT_EQ(gameState, Paused);
    EXPECT_TRUE(leftHeld);

    // The state chosen by the last key stays, so each part has to go back to Playing by itself.
    gameState = Playing;
    pushKeyDown(SDLK_q);
    pushKeyDown(SDLK_RIGHT);
    playFrame();
    EXPECT_EQ(gameState, Menu);
    EXPECT_TRUE(rightHeld);

    gameState = Playing;
    pushQuit();
    pushKeyDown(SDLK_UP);
    playFrame();
    EXPECT_TRUE(quitRequested);
    // A quit event only raises quitRequested. Unlike the Q key, it leaves the game state alone.
    EXPECT_EQ(gameState, Playing);
    EXPECT_TRUE(upHeld);
}

}  // namespace
