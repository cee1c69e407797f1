#pragma once
#include <SDL.h>

extern Sint32 frameDeadline;

void runGame();
void drawMenu();
Uint32 timeLeftInFrame();
// Flips between window and full screen; keeps the old mode if the new one
// cannot be set, and ends the program if neither can.
void toggleVideoMode();
// One frame of play: input, every pass, flip and the wait for the deadline.
void playFrame();
// The runGame set-up and tear-down, usable alone by in-process harnesses.
void setUpGame();
void tearDownGame();
// Starts a new game from the menu (key S).
void startNewGame();
