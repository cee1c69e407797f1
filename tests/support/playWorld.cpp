/*
 * Lays out a scratch program directory with plain sprites, a font and a score file, then loads it
 * into the game's globals, so that tests run in a small known world. PlayWorld's constructor
 * builds that state in order of dependence and its destructor takes it down; in between, the put
 * methods replace the object in a slot. AudioOn does the same for the mixer and the sound handles.
 * Both work on globals, so two objects of the same class must not be alive together.
 */
#include "support/playWorld.h"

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

// SDL_DisplayFormat makes a new surface in the screen's format, so the raw one is freed here and
// the caller owns the result. It needs a video mode, so the test screen must be open first.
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

}  // namespace

void writeScoreFile(const std::string& progdir, const std::vector<int>& scores) {
    std::string text;
    for (size_t i = 0; i < scores.size(); ++i) {
        // Scores {50, 20} become the lines "player0 50" and "player1 20".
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
    // The list holds the addresses of the globals, so the loop clears the globals themselves and
    // not copies. The fonts are closed before TTF_Quit, as they belong to the library it shuts
    // down.
    for (TTF_Font** font : {&smallFont, &mediumFont, &largeFont}) {
        TTF_CloseFont(*font);
        *font = nullptr;
    }
    TTF_Quit();
}

namespace {
const std::vector<int> zeroTable(highScoreCount, 0);
}  // namespace

std::string uniqueScratchName(const std::string& name) { return name + "-" + std::to_string(getpid()); }

PlayWorld::PlayWorld(const std::string& scratchName) {
    // The screen comes first: the display-format conversions below need a video mode, and the ship
    // is handed the screen pointer.
    openTestScreen();
    discardEvents();
    progdir = makeScratchDir(uniqueScratchName(scratchName));
    // The loaders take no path, so the program directory must be set, and its files written,
    // before they run.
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

    // The ship is given the sprite sets, screen and background as pointers, so all of them must be
    // ready by now.
    ship = new Ship(shipSet, thrustShipSet, screen, background, 0, 0.0f, 0.0f);
    // With a fixed seed, whatever is drawn from rand() from here on repeats from run to run.
    std::srand(fixtureSeed);
    buildLevelTable();
    levelNumber = 1;
    gameState = Playing;
    upHeld = downHeld = leftHeld = rightHeld = false;
    hyperspaceJumped = false;
}

PlayWorld::~PlayWorld() {
    // The game's objects were handed the background, so they go before that surface is freed.
    tearDownGame();
    freeSurface(background);
    freeSurface(shotIcon);
    freeSurface(hyperIcon);
    closeFonts();
    discardEvents();
    // The program directory is pointed elsewhere before the scratch directory is deleted, so it
    // does not go on naming a directory that is gone.
    setProgramDir(QUARVEX_BUILD_DIR);
    std::filesystem::remove_all(progdir);
}

Alien* PlayWorld::putAlien(size_t slot, int x, int y) {
    if (aliens.size() <= slot) {
        // Asking for slot 3 of an empty list makes four entries, the first three null, so code
        // that walks aliens has to expect gaps.
        aliens.resize(slot + 1, nullptr);
    }
    // Deleting a null slot does nothing. If the slot was taken, a pointer the test kept to the
    // earlier alien is no longer valid.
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
// The slot is passed by reference, so one helper serves both bullet arrays: it deletes the old
// bullet and stores the new one there. The slot owns the bullet, and the returned pointer is only
// for the test to look at or adjust.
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
    // Going through a file lets the game's own loader fill the table.
    writeScoreFile(progdir, scores);
    loadHighScores();
}

namespace {
constexpr int mixRate = 22050;
constexpr int mixChannels = 2;
constexpr int silenceSeconds = 2;
constexpr int effectChannels = 8;
}  // namespace

// One 2 stands for the two bytes of a 16-bit sample: 22050 * 2 * 2 * 2 gives 176400 bytes.
AudioOn::AudioOn() : silence(static_cast<size_t>(mixRate * mixChannels * 2 * silenceSeconds), 0) {
    if (Mix_OpenAudio(mixRate, AUDIO_S16SYS, mixChannels, 1024) < 0) {
        throw std::runtime_error(std::string("Mix_OpenAudio: ") + Mix_GetError());
    }
    // The mixer does not copy these samples: the chunk points into silence, which must stay
    // unchanged in size for as long as the chunk is in use.
    chunk = Mix_QuickLoad_RAW(silence.data(), static_cast<Uint32>(silence.size()));
    for (const ChunkFile& file : chunkFiles) *file.chunk = chunk;
    soundEnabled = true;
}

AudioOn::~AudioOn() {
    soundEnabled = false;
    // Playback stops before the chunk goes. The handles share that one chunk, so they are set to
    // null and it is freed once; silence itself outlives this body.
    Mix_HaltChannel(-1);
    for (const ChunkFile& file : chunkFiles) *file.chunk = nullptr;
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
}

std::string AudioOn::playingChannels() {
    std::string playing;
    for (int channel = 0; channel < effectChannels; ++channel) {
        // Channels 0 and 7 playing give "07". With eight channels every number is a single digit,
        // so the string cannot be misread.
        if (Mix_Playing(channel) != 0) playing += std::to_string(channel);
    }
    return playing;
}

SDL_Surface* copyOfSurface(SDL_Surface* surface) { return SDL_DisplayFormat(surface); }

