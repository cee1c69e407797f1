/*
 * Switches the display between window and full screen, points the objects at the surface SDL
 * returns and repaints the picture of the current state. The order matters: screen is replaced
 * first, the objects are retargeted next, and only then is anything drawn, since the old surface
 * may no longer be valid.
 */
#include "game/videoMode.h"

#include <SDL.h>

#include <string>

#include "assets/fatal.h"
#include "assets/resources.h"
#include "game/hud.h"
#include "game/menu.h"
#include "game/objectTables.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Sprite.h"
#include "scores/highScoreScreen.h"

namespace {
void redrawObjects() {
    // Moving an object to where it already stands draws it again without advancing the game.
    forEachObject([](Sprite& sprite) { sprite.moveTo(sprite.getX(), sprite.getY()); });
}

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
}  // namespace

void toggleVideoMode() {
    const Uint32 previousFlags = videoFlags;
    // Flips the full-screen bit alone and leaves any other flag as it was.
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
