/*
 * Copies a surface onto the shared screen; SDL ignores the target rectangle's zero size.
 */
#include "assets/screenDrawing.h"

#include "assets/resources.h"

void blitToScreen(SDL_Surface* surface, Sint16 x, Sint16 y) {
    SDL_Rect at = {x, y, 0, 0};
    SDL_BlitSurface(surface, nullptr, screen, &at);
}
