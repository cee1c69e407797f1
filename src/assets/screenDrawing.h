#pragma once
#include <SDL.h>

inline constexpr SDL_Color white = {255, 255, 255, 0};

// Blits the whole of `surface` onto the screen with its top-left corner at
// (x, y); SDL clips it and refuses an empty surface.
void blitToScreen(SDL_Surface* surface, Sint16 x, Sint16 y);
