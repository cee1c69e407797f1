/*
 * Runs the program as a state machine: runGame sets the world up, repeats runLoopPass until
 * quitRequested is set, then deletes what the set-up created. The menu, high-score and pause
 * states block until an event comes and change gameState from their key handlers, while play runs
 * one timed frame per pass. setUpGame must come first, since startNewGame uses the ship and the
 * level table made there.
 */
#include "game/mainLoop.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "assets/SpriteSet.h"
#include "assets/resources.h"
#include "assets/spriteKinds.h"
#include "game/levelTable.h"
#include "game/levels.h"
#include "game/menu.h"
#include "game/objectTables.h"
#include "game/pacing.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/sound.h"
#include "game/videoMode.h"
#include "game/world.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "scores/highScoreScreen.h"

namespace {
constexpr int menuMusicVolume = 32;
constexpr Uint32 levelStartPauseMs = 1000;

// The globals the sets load into, in the order of spriteKinds.
SpriteSet** const spriteSetSlots[] = {&shipSet,        &thrustShipSet, &bulletSet,
                                      &alienSet,       &dumbAlienSet,  &alienBulletSet,
                                      &healthBonusSet, &shootBonusSet, &hyperBonusSet};
// Guards the pairing by index in loadSpriteSets: a kind added to one list alone stops the build
// instead of shifting or overrunning the slots.
static_assert(sizeof spriteSetSlots / sizeof spriteSetSlots[0] == spriteKindCount, "one global per sprite kind");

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
            // Drawn once on entry: the passes in this state draw nothing, so the picture has to
            // last until a key or a mode change.
            showHighScores();
            break;
        case SDLK_q:
            if (soundEnabled) {
                Mix_FadeOutMusic(fadeMs);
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
            // toggleVideoMode repaints the table itself, so the state stays. Any other key leaves
            // for the menu, which the same loop pass then draws.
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

// Blocks until an event arrives and hands over just that one. When SDL_WaitEvent returns 0 the
// event was not filled in, so the handler is skipped.
void waitAndHandle(void (*handle)(const SDL_Event&)) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) {
        handle(event);
    }
}
}  // namespace

void loadSpriteSets() {
    // Entry i of spriteKinds fills slot i. The old pointer is overwritten, not deleted, so the
    // slots must be empty on entry, as tearDownGame leaves them.
    for (int kind = 0; kind < spriteKindCount; ++kind) {
        *spriteSetSlots[kind] = new SpriteSet(spriteKinds[kind].name, screen);
    }
}

void startNewGame() {
    gameState = Playing;
    // The level and its number must be set before startLevel, which works from both. The table
    // must not be empty, as front() would then be undefined.
    currentLevel = &levels.front();
    levelNumber = 1;
    switchMusic(gameMusic);
    // The same ship object serves every game between set-up and tear-down, so health, hyperspace
    // and super shoot left from the last one are reset here.
    ship->setHealth(fullHealth);
    ship->endHyperspace();
    ship->endSuperShoot();
    startLevel();
    gameDelay(levelStartPauseMs);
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
    // Clearing a vector keeps its capacity; this asks for that memory back as well.
    aliens.shrink_to_fit();
    emptySlot(healthBonus);
    emptySlot(shootBonus);
    emptySlot(hyperBonus);
    emptySlot(ship);
    for (SpriteSet** set : spriteSetSlots) {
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
    // Tested between passes only: a quit read during a play frame still lets that frame finish.
    while (!quitRequested) {
        runLoopPass();
    }
    tearDownGame();
}
