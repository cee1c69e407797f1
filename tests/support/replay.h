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

// ---------------------------------------------------------------------------
// Headless replays: the real game set up in-process from the build's data
// directory (setUpGame), a game started, and real SDL key events pushed on
// the frames a script names, with playFrame run without sleeping.
// ---------------------------------------------------------------------------
struct KeyStep {
    int frame;
    bool down;
    SDLKey key;
};

// Text form, one item per line, '#' starts a comment:
//   seed <n>
//   frames <n>
//   <frame> down|up <key>      key: space up down left right h p f, or a letter
// The golden replays' scripts and expected files, "<name>.script" and
// "<name>.expected".
inline const std::string replayDir = std::string(QUARVEX_SOURCE_DIR) + "/tests/games/replays/";

struct ReplayScript {
    unsigned seed = 1;
    int frames = 0;
    std::vector<KeyStep> keys;
};

// Throws std::runtime_error naming the line it cannot read.
ReplayScript parseReplayScript(const std::string& text);

// One line of the state after a frame, its fields in the order of
// replayColumns; the bonuses field shows H, S and Y for the bonuses on the
// field and '-' for an empty slot.
inline constexpr const char* replayColumns =
    "frame level score health flags x y vx vy angle aliens dumb playerBullets alienBullets bonuses state";
std::string describeFrame(int frame);

// Where a session's program directory points.
enum class DataSource {
    Build,          // the game's data directory as built
    PinnedSprites,  // the built images, icons and font, with the sprite sets of pinned sizes
};

// How the playfield image is kept. The game keeps it as loaded (a 24-bit
// PNG), so every background blit converts pixels; a copy in the screen's
// format gives the same pixels through SDL's plain copy, which lets a long
// soak run in seconds.
enum class Backdrop { AsLoaded, ScreenFormat };

// Whether a session plays sound: the game's own loadAudio then opens the
// mixer on the audio driver the environment names and loads every effect
// and track, and the game starts its music as it does when it runs.
enum class SessionSound { Off, On };

// The whole game with its own loaders, seeded, with a game started. One
// session at a time; the destructor tears everything down again.
class GameSession {
public:
    explicit GameSession(unsigned seed, DataSource data = DataSource::Build,
                         Backdrop backdrop = Backdrop::AsLoaded, SessionSound sound = SessionSound::Off);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void pushKey(SDLKey key, bool down);
    // One play frame, as the main loop runs it.
    void frame();
    bool playing() const;

private:
    std::string scratch;
    bool withSound;
};

// Runs a script on the pinned sprite sets and returns one describeFrame line
// per frame played; stops early when the game leaves play (game over).
std::vector<std::string> runReplay(const ReplayScript& script);

// A replay's frame lines as its expected file holds them, under a header
// line naming the columns.
std::string goldenText(const std::vector<std::string>& frameLines);
