#pragma once
#include <SDL.h>

// Every wait of the game goes through here, so headless replays and soaks can
// run the real frame code without sleeping.
extern bool delaysEnabled;
void gameDelay(Uint32 ms);
