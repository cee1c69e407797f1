// The screens the native game draws, with the real SDL, SDL_ttf and
// SDL_image on the dummy video driver, saved as BMPs for the browser test to
// compare the page's canvas with:
//   background.bmp the starscape alone, behind every text
//   menu.bmp      the menu
//   splash.bmp    the level 1 splash over the starscape
//   play.bmp      a level's start: the ship at its place, health and score
//   ships.bmp     the ship at its start place at each facing, the starscape
//                 behind it, in a row of boxes from facing 0 on
//   thrustships.bmp the thrusting ship's frames alone, on black (its colour
//                 key), in a row of boxes from facing 0 on: to find the ship
//                 anywhere on the field
//   gameover.bmp  GAME OVER with the high-score message
//   table.bmp     the high-score table read from <scores file>
// Usage: web_reference_screens <output dir> <scores file>
// The scores files it plays with are kept in <output dir>/scratch.
#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "assets/SpriteSet.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "assets/screenDrawing.h"
#include "game/hud.h"
#include "game/menu.h"
#include "game/playfield.h"
#include "game/world.h"
#include "objects/Ship.h"
#include "scores/highScoreScreen.h"
#include "scores/highScores.h"
#include "support/realGameEnvironment.h"
#include "support/scratchDir.h"

namespace {

// Where the game puts a level's splash.
constexpr Sint16 splashX = 250;
constexpr Sint16 splashY = 210;

bool save(const std::filesystem::path& dir, const char* name, SDL_Surface* surface = screen) {
    const std::string path = (dir / name).string();
    if (SDL_SaveBMP(surface, path.c_str()) != 0) {
        std::cerr << "cannot write " << path << ": " << SDL_GetError() << std::endl;
        return false;
    }
    return true;
}

void drawSplash() {
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    SDL_Surface* text = TTF_RenderText_Blended(largeFont, "Level 1", white);
    blitToScreen(text, splashX, splashY);
    SDL_FreeSurface(text);
}

void drawLevelStart() {
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    ship->setHealth(fullHealth);
    ship->setScore(0);
    ship->setAngle(shipStartAngle);
    ship->showNormal();
    ship->moveTo(shipStartX, shipStartY);
    drawHudText();
    drawHudIcons();
}

// A row of `count` squares of `side` pixels, in the screen's format.
SDL_Surface* makeFrameRow(int side, int count, const char* what) {
    const SDL_PixelFormat* format = screen->format;
    SDL_Surface* row = SDL_CreateRGBSurface(SDL_SWSURFACE, side * count, side, format->BitsPerPixel, format->Rmask,
                                            format->Gmask, format->Bmask, format->Amask);
    if (row == nullptr) {
        std::cerr << "cannot make the row of " << what << ": " << SDL_GetError() << std::endl;
    }
    return row;
}

// Each facing drawn where a level starts the ship, then copied into its box.
bool saveShipFacings(const std::filesystem::path& dir) {
    const int facings = shipSet->getFrameCount();
    const int side = shipSet->getWidth();
    SDL_Surface* row = makeFrameRow(side, facings, "facings");
    if (row == nullptr) return false;
    for (int facing = 0; facing < facings; ++facing) {
        SDL_BlitSurface(background, nullptr, screen, nullptr);
        ship->setAngle(facing * fullTurn / facings);
        ship->showNormal();
        ship->moveTo(shipStartX, shipStartY);
        SDL_Rect box{shipStartX, shipStartY, static_cast<Uint16>(side), static_cast<Uint16>(side)};
        SDL_Rect place{static_cast<Sint16>(facing * side), 0, 0, 0};
        SDL_BlitSurface(screen, &box, row, &place);
    }
    const bool saved = save(dir, "ships.bmp", row);
    SDL_FreeSurface(row);
    return saved;
}

// Each frame of the thrusting ship blitted through its colour key onto black.
bool saveThrustFrames(const std::filesystem::path& dir) {
    const int facings = thrustShipSet->getFrameCount();
    const int side = thrustShipSet->getWidth();
    SDL_Surface* row = makeFrameRow(side, facings, "thrust frames");
    if (row == nullptr) return false;
    SDL_FillRect(row, nullptr, SDL_MapRGB(row->format, 0, 0, 0));
    for (int facing = 0; facing < facings; ++facing) {
        SDL_Rect place{static_cast<Sint16>(facing * side), 0, 0, 0};
        SDL_BlitSurface(thrustShipSet->getFrame(facing), nullptr, row, &place);
    }
    const bool saved = save(dir, "thrustships.bmp", row);
    SDL_FreeSurface(row);
    return saved;
}

// A table of ten scores below zero takes the score 0 in at the top.
void drawGameOver(const std::filesystem::path& scratch) {
    setProgramDir(scratch.string());
    writeFile(resolvePath(highScoreFile), "a -1\nb -2\nc -3\nd -4\ne -5\nf -6\ng -7\nh -8\ni -9\nj -10\n");
    loadHighScores();
    ship->setScore(0);
    showGameOver();
}

void drawTable(const std::filesystem::path& scratch, const std::string& scoresFile) {
    setProgramDir(scratch.string());
    writeFile(resolvePath(highScoreFile), readFile(scoresFile));
    loadHighScores();
    showHighScores();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <output dir> <scores file>" << std::endl;
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    RealGameEnvironment game;
    game.SetUp();
    const std::filesystem::path scratch = out / "scratch";
    std::filesystem::create_directories(scratch);

    SDL_BlitSurface(background, nullptr, screen, nullptr);
    bool saved = save(out, "background.bmp");
    drawMenu();
    saved = save(out, "menu.bmp") && saved;
    drawSplash();
    saved = save(out, "splash.bmp") && saved;
    drawLevelStart();
    saved = save(out, "play.bmp") && saved;
    saved = saveShipFacings(out) && saved;
    saved = saveThrustFrames(out) && saved;
    drawGameOver(scratch);
    saved = save(out, "gameover.bmp") && saved;
    drawTable(scratch, argv[2]);
    saved = save(out, "table.bmp") && saved;

    setProgramDir(QUARVEX_BUILD_DIR);
    game.TearDown();
    return saved ? 0 : 1;
}
