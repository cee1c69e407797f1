#pragma once

// The loop over the four screens: menu, high-score table, play and pause.

void runGame();
// One pass of the main loop: the waiting screens or one play frame.
void runLoopPass();
// The runGame set-up and tear-down, usable alone by in-process harnesses.
void setUpGame();
void tearDownGame();
// The nine sprite sets, in their loading order, on the current screen.
void loadSpriteSets();
// Starts a new game from the menu (key S).
void startNewGame();
