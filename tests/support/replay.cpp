/*
 * Plays a scripted game and records one line of state per frame, so that runs can be compared as
 * text. parseReplayScript yields the seed, frame count and key steps; runReplay opens a
 * GameSession, pushes the keys that are due, plays a frame and stores what describeFrame says of
 * it. goldenText puts the column heading above those lines. A session sets up and tears down the
 * game's globals, so only one may exist at a time.
 */
#include "support/replay.h"

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "assets/SpriteSet.h"
#include "assets/dataFiles.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "assets/spriteKinds.h"
#include "game/levelTable.h"
#include "game/levels.h"
#include "game/mainLoop.h"
#include "game/pacing.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "scores/highScores.h"
#include "support/events.h"
#include "support/scratchDir.h"
#include "support/scratchSprites.h"
#include "support/sdlTestEnvironment.h"

namespace {
SDLKey keyNamed(const std::string& name) {
    static const std::map<std::string, SDLKey> named = {
        {"space", SDLK_SPACE}, {"up", SDLK_UP}, {"down", SDLK_DOWN}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT},
    };
    const auto found = named.find(name);
    if (found != named.end()) {
        return found->second;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        // SDL's codes for the letters are consecutive, so "c" gives SDLK_a + 2, which is SDLK_c.
        return static_cast<SDLKey>(SDLK_a + (name[0] - 'a'));
    }
    throw std::runtime_error("unknown key '" + name + "'");
}

int countOf(Bullet* const* slots, int n) {
    return static_cast<int>(std::count_if(slots, slots + n, [](const Bullet* b) { return b != nullptr; }));
}
}  // namespace

ReplayScript parseReplayScript(const std::string& text) {
    ReplayScript script;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Without a '#', find returns npos and substr keeps the whole line. "12 down left # turn"
        // is cut to its three words, and a line of comment alone is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        const auto fail = [&] {
            throw std::runtime_error("script line " + std::to_string(lineNumber) + ": " + line);
        };
        if (first == "seed") {
            if (!(words >> script.seed)) fail();
        } else if (first == "frames") {
            if (!(words >> script.frames)) fail();
        } else {
            KeyStep step{};
            std::string action;
            std::string key;
            std::istringstream frameWord(first);
            // The first word was already taken to look for a keyword, so the frame number is read
            // from it through a stream of its own.
            if (!(frameWord >> step.frame) || !(words >> action >> key) || (action != "down" && action != "up")) {
                fail();
            }
            step.down = action == "down";
            step.key = keyNamed(key);
            script.keys.push_back(step);
        }
    }
    // runReplay walks the steps once, so they must be in frame order. A stable sort keeps the
    // script's order within a frame, so a press written before its release stays before it.
    std::stable_sort(script.keys.begin(), script.keys.end(),
                     [](const KeyStep& a, const KeyStep& b) { return a.frame < b.frame; });
    return script;
}

// Reads the globals as the last frame left them; the ship must exist, while alien, bullet and
// bonus slots may be null.
std::string describeFrame(int frame) {
    int alive = 0;
    int dumb = 0;
    for (const Alien* alien : aliens) {
        if (alien != nullptr) {
            ++alive;
            dumb += alien->getState() == Dumb ? 1 : 0;
        }
    }
    char line[256];
    // Nine significant digits are enough to tell any two different floats apart, so even a tiny
    // drift in speed shows in the line.
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %.9g %.9g %d %d %d %d %d %c%c%c %d", frame, levelNumber,
                  ship->getScore(), ship->getHealth(), ship->getFlags(), ship->getX(), ship->getY(),
                  static_cast<double>(ship->getVx()), static_cast<double>(ship->getVy()), ship->getAngle(), alive,
                  dumb, countOf(playerBullets, playerBulletSlots), countOf(alienBullets, alienBulletSlots),
                  healthBonus != nullptr ? 'H' : '-', shootBonus != nullptr ? 'S' : '-',
                  hyperBonus != nullptr ? 'Y' : '-', static_cast<int>(gameState));
    return line;
}

GameSession::GameSession(unsigned seed, DataSource data, Backdrop backdrop, SessionSound sound)
    : withSound(sound == SessionSound::On) {
    openTestScreen();
    discardEvents();
    soundEnabled = false;
    delaysEnabled = false;
    // A table of zeros of its own, so no file of another run can matter.
    scratch = makeScratchDir(uniqueScratchName("session"));
    writeScoreFile(scratch, std::vector<int>(highScoreCount, 0));
    setProgramDir(scratch);
    // The scores are read while the program directory is still the scratch one; the other branch
    // below then moves to the build's data for the images and font.
    loadHighScores();
    if (data == DataSource::PinnedSprites) {
        writePinnedSprites(scratch);
        for (const char* name : {backgroundFile, menuImageFile, hyperIconFile, shotIconFile, fontFile}) {
            copyFromBuiltData(scratch, name);
        }
    } else {
        setProgramDir(QUARVEX_BUILD_DIR);
    }

    loadFonts();
    loadIcons();
    if (withSound) {
        loadAudio();
    }
    // Seeding comes before setUpGame and startNewGame, so numbers either of them draws from rand()
    // repeat for the same seed.
    std::srand(seed);
    setUpGame();
    if (backdrop == Backdrop::ScreenFormat) {
        // Before the first wave exists: only the ship holds the old image.
        SDL_Surface* converted = SDL_DisplayFormat(background);
        SDL_FreeSurface(background);
        background = converted;
        // Until this call the ship still points at the surface just freed, so nothing may draw it
        // in between.
        ship->setBackdrop(background);
    }
    startNewGame();
}

GameSession::~GameSession() {
    if (withSound) {
        // Channels and music are stopped before the audio is closed.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        closeGameAudio();
    }
    tearDownGame();
    freeSurface(background);
    freeSurface(menuImage);
    freeSurface(shotIcon);
    freeSurface(hyperIcon);
    closeFonts();
    discardEvents();
    setProgramDir(QUARVEX_BUILD_DIR);
    std::filesystem::remove_all(scratch);
}

// The leading :: selects the free function; without it the method would call itself without end.
void GameSession::pushKey(SDLKey key, bool down) { ::pushKey(key, down); }

void GameSession::frame() { playFrame(); }

bool GameSession::playing() const { return gameState == Playing; }

std::vector<std::string> runReplay(const ReplayScript& script) {
    GameSession session(script.seed, DataSource::PinnedSprites);
    std::vector<std::string> lines;
    size_t next = 0;
    for (int frame = 0; frame < script.frames; ++frame) {
        // A step for frame 3 is pushed just before frame 3 is played, counting from 0. Steps with
        // a negative frame go in at frame 0, and next never moves back, so no step is sent twice.
        for (; next < script.keys.size() && script.keys[next].frame <= frame; ++next) {
            session.pushKey(script.keys[next].key, script.keys[next].down);
        }
        session.frame();
        lines.push_back(describeFrame(frame));
        // The frame that ends the game is already recorded, so the result can be shorter than
        // script.frames but includes the final state.
        if (!session.playing()) {
            break;
        }
    }
    return lines;
}

std::string goldenText(const std::vector<std::string>& frameLines) {
    // With no frames the text is the heading line alone.
    std::string text = std::string("# ") + replayColumns + "\n";
    for (const std::string& line : frameLines) text += line + "\n";
    return text;
}
