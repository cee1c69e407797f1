#pragma once
#include "sequencer.h"

// Driving music for play and a calmer piece for the menu, each a loop of
// whole bars a little over a minute long.
Song makeGameSong();
Song makeMenuSong();
