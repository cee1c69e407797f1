#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <random>

#include "assets/SpriteSet.h"
#include "game/levelTable.h"
#include "game/mainLoop.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "support/events.h"
#include "support/replay.h"

// A long game in the hands of a random player: the real frame code, real
// SDL events, every level cleared by the rules. It counts under the
// sanitizers, where any memory error, undefined behaviour or leak fails it.

namespace {
constexpr unsigned gameSeed = 90210;
constexpr unsigned playerSeed = 1234;
constexpr int soakFrames = 100000;
// Every shot's recoil adds to the ship's speed, which nothing takes away
// within a level; a player who fires in about one frame of twelve keeps the
// ship slow enough to hit things and clears a level every 200 frames or so.
constexpr double fireChance = 0.08;

class RandomPlayer {
public:
    explicit RandomPlayer(GameSession& session) : session(session), random(playerSeed) {}

    void act() {
        if (chance(fireChance)) press(SDLK_SPACE);
        for (const SDLKey key : {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN}) {
            if (chance(0.08)) toggle(key);
        }
        if (chance(0.01)) press(SDLK_h);
        if (chance(0.002)) pushButtonDown(chance(0.5) ? 0 : 3);
        if (chance(0.002)) pushAxis(chance(0.5) ? 0 : 1, static_cast<Sint16>(random() % 65536 - 32768));
        if (chance(0.0005)) press(SDLK_p);
        if (chance(0.0002)) press(SDLK_f);
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; }

    void press(SDLKey key) {
        session.pushKey(key, true);
        session.pushKey(key, false);
    }

    void toggle(SDLKey key) {
        bool& held = heldKeys[key];
        held = !held;
        session.pushKey(key, held);
    }

    GameSession& session;
    std::mt19937 random;
    std::map<SDLKey, bool> heldKeys;
};

int countOf(Bullet* const* slots, int n) {
    return static_cast<int>(std::count_if(slots, slots + n, [](const Bullet* b) { return b != nullptr; }));
}

// Help the player only through the game's own operations: health and super
// shoot kept up. The aliens still have to be struck and roll out.
void helpThePlayer() {
    ship->addHealth(100);
    if ((ship->getFlags() & SuperShoot) == 0) {
        ship->startSuperShoot();
    }
}

const LevelRecord* expectedRecord() {
    return levelNumber <= levelTableSize ? &levels[static_cast<size_t>(levelNumber - 1)] : &levels.back();
}

TEST(Soak, ARandomPlayerClearsLevelsPastTheHundredth) {
    const auto start = std::chrono::steady_clock::now();
    GameSession session(gameSeed, DataSource::Build, Backdrop::ScreenFormat);
    RandomPlayer player(session);
    int busiestAlienBullets = 0;
    int frames = 0;
    int lastScore = ship->getScore();
    int pauses = 0;

    while (frames < soakFrames) {
        helpThePlayer();
        if (gameState == Paused) {
            ++pauses;
            session.pushKey(SDLK_p, true);
            while (gameState == Paused) runLoopPass();
        } else {
            player.act();
            session.frame();
        }
        ++frames;

        ASSERT_TRUE(gameState == Playing || gameState == Paused) << "frame " << frames;
        ASSERT_EQ(ship->getShotsInFlight(), countOf(playerBullets, playerBulletSlots)) << "frame " << frames;
        ASSERT_EQ(currentLevel, expectedRecord()) << "level " << levelNumber;
        ASSERT_EQ(static_cast<int>(aliens.size()), currentLevel->alienCount);
        ASSERT_GE(ship->getScore(), lastScore);
        ASSERT_EQ(ship->getScore() % 100, 0);
        lastScore = ship->getScore();
        busiestAlienBullets = std::max(busiestAlienBullets, countOf(alienBullets, alienBulletSlots));
        ASSERT_GE(ship->getX(), 0);
        ASSERT_LE(ship->getX(), 640 - ship->getSet()->getWidth());
        ASSERT_GE(ship->getY(), 0);
        ASSERT_LE(ship->getY(), 480 - ship->getSet()->getHeight());
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: %d frames, final level %d, score %d, %d pauses, at most %d alien bullets, "
                "%.1f s (%.1f us per frame)\n",
                frames, levelNumber, ship->getScore(), pauses, busiestAlienBullets, seconds, seconds * 1e6 / frames);
    EXPECT_GT(levelNumber, levelTableSize) << "the player should get past the last record";
}
}  // namespace
