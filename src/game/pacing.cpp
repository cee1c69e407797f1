/*
 * Sleeps through SDL_Delay unless delaysEnabled is cleared, which makes waits return at once.
 */
#include "game/pacing.h"

bool delaysEnabled = true;

void gameDelay(Uint32 ms) {
    if (delaysEnabled) {
        SDL_Delay(ms);
    }
}
