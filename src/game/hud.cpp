/*
 * Draws the health, score and power-up icons during play, and runs the game-over sequence. The HUD
 * functions only blit onto the shared screen and leave the flip to others, whereas the game-over
 * functions flip for themselves and block while their messages show. Values come from the global
 * ship, which must exist before any of these calls.
 */
#include "game/hud.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>

#include "assets/resources.h"
#include "assets/screenDrawing.h"
#include "game/events.h"
#include "game/pacing.h"
#include "game/playfield.h"
#include "game/sound.h"
#include "game/world.h"
#include "objects/Ship.h"
#include "scores/highScores.h"

namespace {

// Play erases the HUD only by restoring the background over its bands
// (restoreHudBands): the text and icons must stay within them, or what lay
// outside would stay on screen from frame to frame.
constexpr Sint16 healthTextX = 0;
constexpr Sint16 scoreTextX = 490;
constexpr Sint16 hudTextY = 0;
constexpr Sint16 shotIconX = 610;
constexpr Sint16 hyperIconX = 580;
constexpr Sint16 iconY = bottomBandY;

constexpr Sint16 gameOverX = 205;
constexpr Sint16 gameOverY = 200;
constexpr Sint16 highScoreMessageX = 195;
constexpr Sint16 highScoreMessageY = 300;
constexpr Uint32 gameOverMillis = 1000;
constexpr Uint32 highScoreMessageMillis = 2000;
constexpr Uint32 beforeMenuMillis = 1000;

// The text is rendered afresh on each call. The blit copies its pixels, so the surface can be
// freed at once.
void drawSolidText(const char* text, Sint16 x, Sint16 y) {
    SDL_Surface* rendered = TTF_RenderText_Solid(smallFont, text, white);
    blitToScreen(rendered, x, y);
    SDL_FreeSurface(rendered);
}

// The message is drawn over the game-over picture without clearing it, 100 pixels below the "GAME
// OVER" text.
void showHighScoreMessage() {
    SDL_Surface* rendered = TTF_RenderText_Blended(smallFont, "You have achieved a high score!", white);
    blitToScreen(rendered, highScoreMessageX, highScoreMessageY);
    SDL_Flip(screen);
    gameDelay(highScoreMessageMillis);
    SDL_FreeSurface(rendered);
}
}  // namespace

void drawHudText() {
    char health[32];
    char score[32];
    // The doubled percent sign prints one, so a health of 80 reads "Health: 80%".
    std::snprintf(health, sizeof health, "Health: %d%%", ship->getHealth());
    std::snprintf(score, sizeof score, "Score: %d", ship->getScore());
    drawSolidText(health, healthTextX, hudTextY);
    drawSolidText(score, scoreTextX, hudTextY);
}

// Each icon has its own fixed place, so one showing alone does not shift.
void drawHudIcons() {
    if (ship->getFlags() & SuperShoot) {
        blitToScreen(shotIcon, shotIconX, iconY);
    }
    if (ship->getFlags() & HyperspaceReady) {
        blitToScreen(hyperIcon, hyperIconX, iconY);
    }
}

// Blocks for two pauses of 1000 ms, and for another 2000 ms between them when the score enters the
// table.
void showGameOver() {
    SDL_Surface* gameOver = TTF_RenderText_Blended(largeFont, "GAME OVER", white);
    // Repainting the whole background wipes the last play frame before the text goes on.
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    blitToScreen(gameOver, gameOverX, gameOverY);
    SDL_Flip(screen);
    playEffect(GameOverChannel, gameOverSound);
    gameDelay(gameOverMillis);
    // Mixer calls are made only when the audio device was opened.
    if (soundEnabled) {
        Mix_FadeOutChannel(everyChannel, fadeMs);
    }
    switchMusic(menuMusic);
    SDL_FreeSurface(gameOver);
    // A result of -1 means the score did not make the table, so nothing is saved. The score must
    // be read here, before it is set to zero below.
    if (insertHighScore(ship->getScore()) != -1) {
        saveHighScores();
        showHighScoreMessage();
    }
    gameDelay(beforeMenuMillis);
    ship->setScore(0);
    gameState = Menu;
    // Comes last, so that keys pressed during any of the pauses do not act in the menu.
    drainEvents();
}
