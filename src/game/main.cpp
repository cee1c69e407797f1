/*
 * Brings up SDL, the window and the resources, registers the exit handlers, then gives control to
 * runGame until it returns. A failed SDL_Init or video mode goes to fatal with SDL's error text.
 * The handlers are registered after loading, so an exit during loading runs none of them.
 */
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "assets/fatal.h"
#include "assets/resources.h"
#include "game/hangup.h"
#include "game/mainLoop.h"
#include "game/playfield.h"
#include "platform/platform.h"
#include "scores/highScores.h"

namespace {
void quitTtf() { TTF_Quit(); }
void quitSdl() { SDL_Quit(); }
void saveScoresAtExit() { saveHighScores(); }
}  // namespace

int main(int, char**) {
    startPlatform();
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        fatal(std::string("Error loading video: ") + SDL_GetError());
    }
    quitOnHangup();
    videoFlags = 0;
    screen = SDL_SetVideoMode(playfieldWidth, playfieldHeight, screenDepth, videoFlags);
    SDL_WM_SetCaption("Quarvex", nullptr);
    SDL_ShowCursor(SDL_DISABLE);
    if (screen == nullptr) {
        fatal(std::string("Error creating screen: ") + SDL_GetError());
    }
    // Seeds the std::rand draws of the aliens and bonuses; two runs started within the same second
    // get the same seed.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    detectJoysticks();
    loadFonts();
    loadAudio();
    loadIcons();
    loadHighScores();

    // Run in reverse at exit: the table is saved first, SDL goes last.
    std::atexit(quitSdl);
    std::atexit(quitTtf);
    std::atexit(saveScoresAtExit);

    runGame();
    return 0;
}
