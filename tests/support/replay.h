#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "support/playWorld.h"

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
