#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "assets/SpriteSet.h"
#include "game/levelTable.h"
#include "game/mainLoop.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "support/events.h"
#include "support/replay.h"

// A long game in the hands of a random player: the real frame code, real
// SDL events, every level cleared by the rules. It counts under the
// sanitizers, where any memory error, undefined behaviour or leak fails it.
// Its length and seeds come from the command line, e.g.
//   test_soak --frames=1000000 --game-seed=90210 --player-seed=1234
// and a run longer than the first stretch must not grow its peak memory.

namespace {
struct SoakSettings {
    int frames = 100000;
    unsigned gameSeed = 90210;
    unsigned playerSeed = 1234;
};
SoakSettings settings;

// Peak memory is taken after this many frames and again at the end; past the
// warm-up a game that keeps nothing should not need more.
constexpr int firstStretchFrames = 100000;
constexpr double allowedPeakGrowth = 0.05;

// Every shot's recoil adds to the ship's speed, which nothing takes away
// within a level; a player who fires in about one frame of twelve keeps the
// ship slow enough to hit things and clears a level every 200 frames or so.
constexpr double fireChance = 0.08;

class RandomPlayer {
public:
    explicit RandomPlayer(GameSession& session) : session(session), random(settings.playerSeed) {}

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
    ship->addHealth(fullHealth);
    if ((ship->getFlags() & SuperShoot) == 0) {
        ship->startSuperShoot();
    }
}

const LevelRecord* expectedRecord() {
    return levelNumber <= levelTableSize ? &levels[static_cast<size_t>(levelNumber - 1)] : &levels.back();
}

// VmHWM of /proc/self/status: the most resident memory the process has had.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    ADD_FAILURE() << "no VmHWM in /proc/self/status";
    return 0;
}

TEST(Soak, ARandomPlayerClearsLevelsPastTheHundredth) {
    const auto start = std::chrono::steady_clock::now();
    GameSession session(settings.gameSeed, DataSource::Build, Backdrop::ScreenFormat);
    RandomPlayer player(session);
    int busiestAlienBullets = 0;
    int frames = 0;
    int lastScore = ship->getScore();
    int pauses = 0;
    long peakAfterFirstStretchKb = 0;

    while (frames < settings.frames) {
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
        if (frames == firstStretchFrames) {
            peakAfterFirstStretchKb = peakResidentKb();
        }
    }
    const long peakAtEndKb = peakResidentKb();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "soak: %d frames, final level %d, score %d, %d pauses, at most %d alien bullets, "
        "%.1f s (%.1f us per frame)\n",
        frames, levelNumber, ship->getScore(), pauses, busiestAlienBullets, seconds, seconds * 1e6 / frames);
    std::printf("soak: game seed %u, player seed %u; peak resident memory %ld kB at the end", settings.gameSeed,
                settings.playerSeed, peakAtEndKb);
    if (peakAfterFirstStretchKb > 0) {
        std::printf(", %ld kB after %d frames (%+.1f%%)", peakAfterFirstStretchKb, firstStretchFrames,
                    100.0 * (peakAtEndKb - peakAfterFirstStretchKb) / peakAfterFirstStretchKb);
    }
    std::printf("\n");
    EXPECT_GT(levelNumber, levelTableSize) << "the player should get past the last record";
    if (settings.frames > firstStretchFrames) {
        EXPECT_LE(peakAtEndKb, peakAfterFirstStretchKb * (1.0 + allowedPeakGrowth))
            << "peak memory grew after the first " << firstStretchFrames << " frames";
    }
}

// "--name=value" into value, or false when the argument is not that option.
template <typename Number>
bool readOption(const std::string& argument, const std::string& name, Number& value) {
    const std::string prefix = "--" + name + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string digits = argument.substr(prefix.size());
    size_t used = 0;
    unsigned long parsed = 0;
    try {
        parsed = std::stoul(digits, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != digits.size() || digits[0] == '-' ||
        parsed > static_cast<unsigned long>(std::numeric_limits<Number>::max())) {
        std::fprintf(stderr, "test_soak: %s wants a whole number, got \"%s\"\n", prefix.c_str(), digits.c_str());
        std::exit(2);
    }
    value = static_cast<Number>(parsed);
    return true;
}
}  // namespace

// Its own main, so the soak's options sit beside gtest's (the gtest_main the
// other tests link is then never pulled in).
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);  // takes out the --gtest_ options
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!readOption(argument, "frames", settings.frames) &&
            !readOption(argument, "game-seed", settings.gameSeed) &&
            !readOption(argument, "player-seed", settings.playerSeed)) {
            std::fprintf(stderr,
                         "usage: test_soak [--frames=N] [--game-seed=N] [--player-seed=N] [gtest options]\n");
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
