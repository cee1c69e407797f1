// How long one play frame takes with the field as full as the rules allow:
// every alien-bullet and player-bullet slot taken, the biggest wave, all three
// bonuses. Runs the real frame code on the game's own data without sleeping
// and prints the figures against framePeriodMs. Then what a flip alone costs
// the process, in the window and in full screen, and one line of the CPU
// figures for the SDL 1.2 in use (classic, or sdl12-compat on SDL2), with the
// game's own SDL settings.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/resources.h"
#include "game/levelTable.h"
#include "game/mainLoop.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/videoMode.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "platform/platform.h"
#include "support/replay.h"

namespace {
constexpr int warmUpFrames = 100;
constexpr int measuredFrames = 3000;
constexpr int biggestWave = 12;
constexpr int measuredFlips = 1000;
// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr int firstCompatPatch = 50;

Bullet* scatteredBullet(SpriteSet* set) {
    Bullet* bullet = new Bullet(set, screen, background, 0, shotSpeed, shotSpeed);
    bullet->setX(std::rand() % 634);
    bullet->setY(std::rand() % 474);
    bullet->setDirection(std::rand() % 360);
    return bullet;
}

void fillEmptySlots() {
    for (Bullet*& slot : alienBullets) {
        if (slot == nullptr) slot = scatteredBullet(alienBulletSet);
    }
    for (Bullet*& slot : playerBullets) {
        if (slot == nullptr) {
            slot = scatteredBullet(bulletSet);
            ship->addShot();
        }
    }
    for (Bonus** slot : {&healthBonus, &shootBonus, &hyperBonus}) {
        if (*slot == nullptr) {
            SpriteSet* set = slot == &healthBonus  ? healthBonusSet
                             : slot == &shootBonus ? shootBonusSet
                                                   : hyperBonusSet;
            *slot = new Bonus(set, screen, background, 0, 8.0f, 8.0f);
            (*slot)->setX(std::rand() % fieldEndX);
            (*slot)->setY(std::rand() % fieldEndY);
        }
    }
}

// Keeps the game in play: the ship never dies and the wave never clears.
void keepPlaying() {
    ship->addHealth(fullHealth);
    ship->makeInvulnerable();
    for (Alien*& alien : aliens) {
        if (alien == nullptr || alien->getState() == Dumb) {
            delete alien;
            alien = new Alien(alienSet, dumbAlienSet, screen, background, 0, 1.0f, 1.0f);
            alien->setX(std::rand() % fieldSpreadX + fieldMargin);
            alien->setY(std::rand() % fieldSpreadY + fieldMargin);
            alien->setShotSet(alienBulletSet);
        }
    }
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * (values.size() - 1))];
}

// User and system time of the whole process, every thread of SDL's included.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double cpuMsPerFlip() {
    const double start = cpuMs();
    for (int flip = 0; flip < measuredFlips; ++flip) {
        SDL_Flip(screen);
        SDL_PumpEvents();
    }
    return (cpuMs() - start) / measuredFlips;
}

std::string sdlInUse() {
    const SDL_version* version = SDL_Linked_Version();
    char driver[32] = "?";
    SDL_VideoDriverName(driver, sizeof driver);
    char line[96];
    std::snprintf(line, sizeof line, "%s %d.%d.%d, %s driver",
                  version->patch >= firstCompatPatch ? "sdl12-compat" : "classic SDL", version->major,
                  version->minor, version->patch, driver);
    return line;
}
}  // namespace

int main() {
    startPlatform();
    GameSession session(4242);
    // The biggest wave the level table can give, on the level in play.
    LevelRecord& record = const_cast<LevelRecord&>(*currentLevel);
    record.alienCount = biggestWave;
    aliens.resize(biggestWave, nullptr);

    std::vector<double> frameMs;
    double frameCpuMs = 0;
    for (int frame = 0; frame < warmUpFrames + measuredFrames; ++frame) {
        keepPlaying();
        fillEmptySlots();
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        session.frame();
        const auto end = std::chrono::steady_clock::now();
        if (frame >= warmUpFrames) {
            frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            frameCpuMs += cpuMs() - cpuStart;
        }
    }
    const double windowFlipMs = cpuMsPerFlip();
    toggleVideoMode();
    const double fullScreenFlipMs = cpuMsPerFlip();
    toggleVideoMode();

    double total = 0;
    for (double ms : frameMs) total += ms;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("frame with %d alien bullets, %d player bullets, %d aliens, 3 bonuses (%d frames):\n",
                alienBulletSlots, playerBulletSlots, biggestWave, measuredFrames);
    std::printf("  mean %.3f ms, median %.3f ms, 99th percentile %.3f ms, max %.3f ms (budget %u ms)\n",
                total / frameMs.size(), percentile(frameMs, 0.5), percentile(frameMs, 0.99),
                *std::max_element(frameMs.begin(), frameMs.end()), static_cast<unsigned>(framePeriodMs));
    std::printf("  peak resident memory %.1f MiB\n", usage.ru_maxrss / 1024.0);
    std::printf("%s: CPU per play frame %.3f ms, per flip %.3f ms in the window, %.3f ms in full screen\n",
                sdlInUse().c_str(), frameCpuMs / measuredFrames, windowFlipMs, fullScreenFlipMs);
    return 0;
}
