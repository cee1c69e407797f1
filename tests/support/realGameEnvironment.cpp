/*
 * Brings up the real game before a program's tests, with the screen opened first and setUpGame
 * called last, and shuts it down after them.
 */
#include "support/realGameEnvironment.h"

#include <SDL_ttf.h>

#include "assets/resources.h"
#include "game/mainLoop.h"
#include "game/pacing.h"
#include "scores/highScores.h"
#include "support/sdlTestEnvironment.h"

void RealGameEnvironment::SetUp() {
    openTestScreen();
    delaysEnabled = false;
    soundEnabled = false;
    loadFonts();
    loadIcons();
    loadHighScores();
    setUpGame();
}

void RealGameEnvironment::TearDown() {
    tearDownGame();
    TTF_Quit();
    closeTestScreen();
}
