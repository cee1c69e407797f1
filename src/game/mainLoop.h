#pragma once
#include <SDL.h>

extern Sint32 frameDeadline;
// Set by a quit request in any state; the loop ends before its next pass.
extern bool quitRequested;

void runGame();
// One pass of the main loop: the waiting screens or one play frame.
void runLoopPass();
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
// The nine sprite sets, in their loading order, on the current screen.
void loadSpriteSets();
// Starts a new game from the menu (key S).
void startNewGame();
