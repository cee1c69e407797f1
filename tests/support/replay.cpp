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
constexpr unsigned fixtureSeed = 20240601;
constexpr int quietFireCountdown = 1000000;

SDL_Surface* plainDisplaySurface(int w, int h, Uint32 rgb) {
    SDL_Surface* raw = plainSurface(w, h, rgb);
    SDL_Surface* converted = SDL_DisplayFormat(raw);
    SDL_FreeSurface(raw);
    return converted;
}

// One kind: a single plain square BMP listed as often as the kind needs frames.
void writeSpriteKind(const std::string& progdir, const std::string& kind, int size, Uint32 rgb) {
    SDL_Surface* image = plainSurface(size, size, rgb);
    writeSpriteFrame(progdir, kind, "plain.bmp", image);
    SDL_FreeSurface(image);
    writeSpriteInfo(progdir, kind, size, size, std::vector<std::string>(framesNeeded(kind), "plain.bmp"));
}

void writeScoreFile(const std::string& progdir, const std::vector<int>& scores) {
    std::string text;
    for (size_t i = 0; i < scores.size(); ++i) {
        text += "player" + std::to_string(i) + " " + std::to_string(scores[i]) + "\n";
    }
    writeFile(progdir + "/quarvex.scores", text);
}

void writePinnedSprites(const std::string& progdir) {
    using namespace fixture;
    writeSpriteKind(progdir, "ship", shipSize, shipColour);
    writeSpriteKind(progdir, "thrustship", shipSize, thrustShipColour);
    writeSpriteKind(progdir, "bullet", bulletSize, bulletColour);
    writeSpriteKind(progdir, "alien", alienSize, alienColour);
    writeSpriteKind(progdir, "dumbalien", alienSize, dumbAlienColour);
    writeSpriteKind(progdir, "alienbullet", bulletSize, alienBulletColour);
    writeSpriteKind(progdir, "healthbonus", bonusSize, healthBonusColour);
    writeSpriteKind(progdir, "shootbonus", bonusSize, shootBonusColour);
    writeSpriteKind(progdir, "hyperbonus", bonusSize, hyperBonusColour);
}

void copyFromBuiltData(const std::string& progdir, const std::string& name) {
    std::filesystem::copy_file(std::string(QUARVEX_BUILD_DIR) + "/data/" + name, progdir + "/data/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

void closeFonts() {
    for (TTF_Font** font : {&smallFont, &mediumFont, &largeFont}) {
        TTF_CloseFont(*font);
        *font = nullptr;
    }
    TTF_Quit();
}

const std::vector<int> zeroTable(highScoreCount, 0);

// Test programs may run side by side; each keeps to directories of its own.
std::string uniqueName(const std::string& name) { return name + "-" + std::to_string(getpid()); }
}  // namespace

PlayWorld::PlayWorld(const std::string& scratchName) {
    openTestScreen();
    discardEvents();
    progdir = makeScratchDir(uniqueName(scratchName));
    setProgramDir(progdir);
    soundEnabled = false;
    delaysEnabled = false;

    using namespace fixture;
    writePinnedSprites(progdir);
    copyFromBuiltData(progdir, fontFile);

    loadFonts();
    loadSpriteSets();

    background = plainDisplaySurface(playfieldWidth, playfieldHeight, backgroundColour);
    shotIcon = plainDisplaySurface(iconSize, iconSize, shotIconColour);
    hyperIcon = plainDisplaySurface(iconSize, iconSize, hyperIconColour);
    SDL_BlitSurface(background, nullptr, screen, nullptr);

    loadScoreTable(zeroTable);

    ship = new Ship(shipSet, thrustShipSet, screen, background, 0, 0.0f, 0.0f);
    std::srand(fixtureSeed);
    buildLevelTable();
    levelNumber = 1;
    gameState = Playing;
    upHeld = downHeld = leftHeld = rightHeld = false;
    hyperspaceJumped = false;
}

PlayWorld::~PlayWorld() {
    tearDownGame();
    freeSurface(background);
    freeSurface(shotIcon);
    freeSurface(hyperIcon);
    closeFonts();
    discardEvents();
    setProgramDir(QUARVEX_BUILD_DIR);
    std::filesystem::remove_all(progdir);
}

Alien* PlayWorld::putAlien(size_t slot, int x, int y) {
    if (aliens.size() <= slot) {
        aliens.resize(slot + 1, nullptr);
    }
    delete aliens[slot];
    Alien* alien = new Alien(alienSet, dumbAlienSet, screen, background, 0, 1.0f, 1.0f);
    alien->setX(x);
    alien->setY(y);
    alien->setShotSet(alienBulletSet);
    alien->setFireCountdown(quietFireCountdown);
    aliens[slot] = alien;
    return alien;
}

namespace {
Bullet* putBullet(Bullet*& slot, SpriteSet* set, int x, int y, int direction) {
    delete slot;
    slot = new Bullet(set, screen, background, 0, shotSpeed, shotSpeed);
    slot->setX(x);
    slot->setY(y);
    slot->setDirection(direction);
    return slot;
}
}  // namespace

Bullet* PlayWorld::putPlayerBullet(int slot, int x, int y, int direction) {
    return putBullet(playerBullets[slot], bulletSet, x, y, direction);
}

Bullet* PlayWorld::putAlienBullet(int slot, int x, int y, int direction) {
    return putBullet(alienBullets[slot], alienBulletSet, x, y, direction);
}

Bonus* PlayWorld::putBonus(Bonus*& slot, SpriteSet* set, int x, int y) {
    delete slot;
    slot = new Bonus(set, screen, background, 0, 8.0f, 8.0f);
    slot->setX(x);
    slot->setY(y);
    return slot;
}

void PlayWorld::loadScoreTable(const std::vector<int>& scores) {
    writeScoreFile(progdir, scores);
    loadHighScores();
}

namespace {
constexpr int mixRate = 22050;
constexpr int mixChannels = 2;
constexpr int silenceSeconds = 2;
constexpr int effectChannels = 8;
}  // namespace

AudioOn::AudioOn() : silence(static_cast<size_t>(mixRate * mixChannels * 2 * silenceSeconds), 0) {
    if (Mix_OpenAudio(mixRate, AUDIO_S16SYS, mixChannels, 1024) < 0) {
        throw std::runtime_error(std::string("Mix_OpenAudio: ") + Mix_GetError());
    }
    chunk = Mix_QuickLoad_RAW(silence.data(), static_cast<Uint32>(silence.size()));
    for (const ChunkFile& file : chunkFiles) *file.chunk = chunk;
    soundEnabled = true;
}

AudioOn::~AudioOn() {
    soundEnabled = false;
    Mix_HaltChannel(-1);
    for (const ChunkFile& file : chunkFiles) *file.chunk = nullptr;
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
}

std::string AudioOn::playingChannels() {
    std::string playing;
    for (int channel = 0; channel < effectChannels; ++channel) {
        if (Mix_Playing(channel) != 0) playing += std::to_string(channel);
    }
    return playing;
}

SDL_Surface* copyOfSurface(SDL_Surface* surface) { return SDL_DisplayFormat(surface); }

// ---------------------------------------------------------------------------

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
            if (!(frameWord >> step.frame) || !(words >> action >> key) || (action != "down" && action != "up")) {
                fail();
            }
            step.down = action == "down";
            step.key = keyNamed(key);
            script.keys.push_back(step);
        }
    }
    std::stable_sort(script.keys.begin(), script.keys.end(),
                     [](const KeyStep& a, const KeyStep& b) { return a.frame < b.frame; });
    return script;
}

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
    scratch = makeScratchDir(uniqueName("session"));
    writeScoreFile(scratch, zeroTable);
    setProgramDir(scratch);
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
    std::srand(seed);
    setUpGame();
    if (backdrop == Backdrop::ScreenFormat) {
        // Before the first wave exists: only the ship holds the old image.
        SDL_Surface* converted = SDL_DisplayFormat(background);
        SDL_FreeSurface(background);
        background = converted;
        ship->setBackdrop(background);
    }
    startNewGame();
}

GameSession::~GameSession() {
    if (withSound) {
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

void GameSession::pushKey(SDLKey key, bool down) { ::pushKey(key, down); }

void GameSession::frame() { playFrame(); }

bool GameSession::playing() const { return gameState == Playing; }

std::vector<std::string> runReplay(const ReplayScript& script) {
    GameSession session(script.seed, DataSource::PinnedSprites);
    std::vector<std::string> lines;
    size_t next = 0;
    for (int frame = 0; frame < script.frames; ++frame) {
        for (; next < script.keys.size() && script.keys[next].frame <= frame; ++next) {
            session.pushKey(script.keys[next].key, script.keys[next].down);
        }
        session.frame();
        lines.push_back(describeFrame(frame));
        if (!session.playing()) {
            break;
        }
    }
    return lines;
}

std::string goldenText(const std::vector<std::string>& frameLines) {
    std::string text = std::string("# ") + replayColumns + "\n";
    for (const std::string& line : frameLines) text += line + "\n";
    return text;
}
