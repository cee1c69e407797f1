#include "game/mainLoop.h"

#include <SDL_mixer.h>

#include <string>

#include "assets/SpriteSet.h"
#include "assets/fatal.h"
#include "assets/resources.h"
#include "game/controls.h"
#include "game/hud.h"
#include "game/levelTable.h"
#include "game/levels.h"
#include "game/music.h"
#include "game/pacing.h"
#include "game/world.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "objects/playfield.h"
#include "objects/rules.h"
#include "scores/highScoreScreen.h"

Sint32 frameDeadline = 0;
bool quitRequested = false;

namespace {
constexpr Uint32 framePeriodMs = 30;
constexpr int menuMusicVolume = 32;
constexpr Uint32 levelStartPauseMs = 1000;
constexpr int fullHealth = 100;
constexpr int hudBandHeight = 30;
constexpr int bottomBandY = playfieldHeight - hudBandHeight;

void restoreHudBands() {
    for (const int bandY : {0, bottomBandY}) {
        SDL_Rect band{0, static_cast<Sint16>(bandY), playfieldWidth, hudBandHeight};
        SDL_BlitSurface(background, &band, screen, &band);
    }
}

void eraseObjects() {
    forEachObject([](Sprite& sprite) { sprite.erase(); });
}

void redrawObjects() {
    forEachObject([](Sprite& sprite) { sprite.moveTo(sprite.getX(), sprite.getY()); });
}

// A new video mode starts blank: paint everything the current state shows.
void repaintScreen() {
    switch (gameState) {
        case Menu:
            drawMenu();
            break;
        case HighScores:
            showHighScores();
            break;
        case Playing:
        case Paused:
            SDL_BlitSurface(background, nullptr, screen, nullptr);
            redrawObjects();
            drawHudText();
            drawHudIcons();
            SDL_Flip(screen);
            break;
    }
}

// True when the next event stopped the polling (a hyperspace jump).
bool pollPlayEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (handlePlayEvent(event)) {
            return true;
        }
    }
    return false;
}

void handleMenuEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        quitRequested = true;
        return;
    }
    if (event.type != SDL_KEYDOWN) {
        return;
    }
    switch (event.key.keysym.sym) {
        case SDLK_s:
            startNewGame();
            break;
        case SDLK_h:
            gameState = HighScores;
            showHighScores();
            break;
        case SDLK_q:
            if (soundEnabled) {
                Mix_FadeOutMusic(musicFadeMs);
            }
            quitRequested = true;
            break;
        case SDLK_f:
            toggleVideoMode();
            break;
        default:
            break;
    }
}

void handleHighScoresEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        quitRequested = true;
    } else if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_f) {
            toggleVideoMode();
        } else {
            gameState = Menu;
        }
    }
}

void handlePausedEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        quitRequested = true;
    } else if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_p) {
            gameState = Playing;
            if (soundEnabled) {
                Mix_ResumeMusic();
            }
        } else if (event.key.keysym.sym == SDLK_f) {
            toggleVideoMode();
        }
    }
}

void waitAndHandle(void (*handle)(const SDL_Event&)) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) {
        handle(event);
    }
}
}  // namespace

void loadSpriteSets() {
    shipSet = new SpriteSet("ship", screen);
    thrustShipSet = new SpriteSet("thrustship", screen);
    bulletSet = new SpriteSet("bullet", screen);
    alienSet = new SpriteSet("alien", screen);
    dumbAlienSet = new SpriteSet("dumbalien", screen);
    alienBulletSet = new SpriteSet("alienbullet", screen);
    healthBonusSet = new SpriteSet("healthbonus", screen);
    shootBonusSet = new SpriteSet("shootbonus", screen);
    hyperBonusSet = new SpriteSet("hyperbonus", screen);
}

void drawMenu() {
    SDL_BlitSurface(menuImage, nullptr, screen, nullptr);
    SDL_Flip(screen);
}

Uint32 timeLeftInFrame() {
    const Sint32 now = static_cast<Sint32>(SDL_GetTicks());
    if (frameDeadline > now) {
        // Unsigned subtraction: the true gap, without signed overflow.
        return static_cast<Uint32>(frameDeadline) - static_cast<Uint32>(now);
    }
    return 0;
}

void toggleVideoMode() {
    const Uint32 previousFlags = videoFlags;
    videoFlags ^= SDL_FULLSCREEN;
    SDL_Surface* newScreen = SDL_SetVideoMode(playfieldWidth, playfieldHeight, screenDepth, videoFlags);
    if (newScreen == nullptr) {
        // The old surface is gone either way; fall back to the old mode.
        videoFlags = previousFlags;
        newScreen = SDL_SetVideoMode(playfieldWidth, playfieldHeight, screenDepth, videoFlags);
        if (newScreen == nullptr) {
            fatal(std::string("Error creating screen: ") + SDL_GetError());
        }
    }
    screen = newScreen;
    retargetObjects(screen);
    repaintScreen();
}

void startNewGame() {
    gameState = Playing;
    currentLevel = &levels.front();
    levelNumber = 1;
    switchMusic(gameMusic);
    ship->setHealth(fullHealth);
    ship->endHyperspace();
    ship->endSuperShoot();
    startLevel();
    gameDelay(levelStartPauseMs);
}

void playFrame() {
    frameDeadline = static_cast<Sint32>(SDL_GetTicks() + framePeriodMs);
    const bool jumped = pollPlayEvents();
    if (!jumped) {
        steerShip();
    }
    restoreHudBands();
    eraseObjects();
    updatePlayerBullets();
    updateAlienBullets();
    updateBonuses();
    moveShip();
    updateAliens();
    drawHudText();
    drawHudIcons();
    hyperspaceJumped = false;
    SDL_Flip(screen);
    gameDelay(timeLeftInFrame());
}

void setUpGame() {
    levelNumber = 1;
    loadImages();
    loadSpriteSets();
    for (Bullet*& slot : playerBullets) slot = nullptr;
    for (Bullet*& slot : alienBullets) slot = nullptr;
    ship = new Ship(shipSet, thrustShipSet, screen, background, 0, 0.0f, 0.0f);
    healthBonus = nullptr;
    shootBonus = nullptr;
    hyperBonus = nullptr;
    buildLevelTable();
    gameState = Menu;
    if (soundEnabled) {
        Mix_PlayMusic(menuMusic, loopForever);
        Mix_VolumeMusic(menuMusicVolume);
    }
    hyperspaceJumped = false;
    quitRequested = false;
}

void tearDownGame() {
    // Aliens and bullets wipe themselves on deletion: they go while their
    // sets and the screen still exist.
    emptyBulletSlots();
    releaseAliens();
    aliens.shrink_to_fit();
    emptySlot(healthBonus);
    emptySlot(shootBonus);
    emptySlot(hyperBonus);
    emptySlot(ship);
    for (SpriteSet** set : {&shipSet, &thrustShipSet, &bulletSet, &alienSet, &dumbAlienSet, &alienBulletSet,
                            &healthBonusSet, &shootBonusSet, &hyperBonusSet}) {
        emptySlot(*set);
    }
}

void runLoopPass() {
    // Each test sees the state the previous one may have changed.
    if (gameState == Paused) {
        waitAndHandle(handlePausedEvent);
    }
    if (gameState == HighScores) {
        waitAndHandle(handleHighScoresEvent);
    }
    if (gameState == Menu) {
        drawMenu();
        waitAndHandle(handleMenuEvent);
    }
    if (gameState == Playing) {
        playFrame();
    }
}

void runGame() {
    setUpGame();
    while (!quitRequested) {
        runLoopPass();
    }
    tearDownGame();
}
