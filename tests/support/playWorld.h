#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>
#include <vector>

class Alien;
class Bonus;
class Bullet;
class SpriteSet;

// ---------------------------------------------------------------------------
// Sprite sets of pinned sizes: each kind a plain-coloured BMP, listed as often
// as the kind needs frames, in data/sprites/ of a scratch program directory.
// The rules depend on the declared sizes only, so tests and golden replays
// built on these do not move when the game's art changes.
//
// A small play world for the rule, level and HUD tests: those sets loaded by
// the real SpriteSet; a plain background and icons; the game's font; a zero
// high-score table on disk; one ship; the level table on record 1. Sound and
// waits are off. Everything is released again by the destructor.
// ---------------------------------------------------------------------------
namespace fixture {
// 0xRRGGBB of each plain image, as pixelAt reads them back.
inline constexpr Uint32 backgroundColour = 0x102040;
inline constexpr Uint32 shipColour = 0x00ff00;
inline constexpr Uint32 thrustShipColour = 0x00a000;
inline constexpr Uint32 bulletColour = 0xffff00;
inline constexpr Uint32 alienColour = 0xff0000;
inline constexpr Uint32 dumbAlienColour = 0xff8000;
inline constexpr Uint32 alienBulletColour = 0xff00ff;
inline constexpr Uint32 healthBonusColour = 0x00ffff;
inline constexpr Uint32 shootBonusColour = 0x8080ff;
inline constexpr Uint32 hyperBonusColour = 0x80ff80;
inline constexpr Uint32 shotIconColour = 0x4040ff;
inline constexpr Uint32 hyperIconColour = 0xff4040;

inline constexpr int shipSize = 40;
inline constexpr int alienSize = 40;
inline constexpr int bulletSize = 6;
inline constexpr int bonusSize = 42;
inline constexpr int iconSize = 30;
}  // namespace fixture

class PlayWorld {
public:
    explicit PlayWorld(const std::string& scratchName);
    ~PlayWorld();
    PlayWorld(const PlayWorld&) = delete;
    PlayWorld& operator=(const PlayWorld&) = delete;

    const std::string& dir() const { return progdir; }

    // Objects placed straight into their slots, as the game's own creators
    // would leave them. Aliens get a fire countdown long enough not to shoot
    // during a test.
    Alien* putAlien(size_t slot, int x, int y);
    Bullet* putPlayerBullet(int slot, int x, int y, int direction);
    Bullet* putAlienBullet(int slot, int x, int y, int direction);
    Bonus* putBonus(Bonus*& slot, SpriteSet* set, int x, int y);

    // Writes the ten scores as the high-score file and loads it.
    void loadScoreTable(const std::vector<int>& scores);

private:
    std::string progdir;
};

// Sound on through SDL's dummy audio driver for the life of the object: every
// effect handle holds the same two seconds of silence, so a test can ask the
// mixer which channels play.
class AudioOn {
public:
    AudioOn();
    ~AudioOn();
    AudioOn(const AudioOn&) = delete;
    AudioOn& operator=(const AudioOn&) = delete;

    // The channels (0 to 7) that play now, as a string of digits: "7", "".
    static std::string playingChannels();

private:
    std::vector<Uint8> silence;
    Mix_Chunk* chunk = nullptr;
};

// A copy of `surface` in the screen's format, for building expected images.
SDL_Surface* copyOfSurface(SDL_Surface* surface);

// For the replays' game sessions, which lay out a scratch program directory
// the same way.
// A name for a scratch directory of this process's own: test programs may
// run side by side.
std::string uniqueScratchName(const std::string& name);
// The pinned sprite sets, in data/sprites/ of `progdir`.
void writePinnedSprites(const std::string& progdir);
// A score file of `scores`, under the names player0, player1, ...
void writeScoreFile(const std::string& progdir, const std::vector<int>& scores);
// A file of the build's own data, copied into `progdir`'s.
void copyFromBuiltData(const std::string& progdir, const std::string& name);
// The three fonts closed and the TrueType library shut down.
void closeFonts();
