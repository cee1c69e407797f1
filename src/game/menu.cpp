/*
 * Copies the menu image to the screen and flips, keeping no state between calls.
 */
#include "game/menu.h"

#include <SDL.h>

#include "assets/resources.h"

void drawMenu() {
    SDL_BlitSurface(menuImage, nullptr, screen, nullptr);
    SDL_Flip(screen);
}
