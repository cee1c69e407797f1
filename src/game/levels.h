#pragma once

// Shows the splash of levelNumber and sets the field up for currentLevel.
void startLevel();
// True once every alien of the wave has been removed.
bool levelCleared();
// After the last alien of a wave: the next record of the level table, and
// its start.
void advanceLevel();
