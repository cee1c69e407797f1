#pragma once
#include "sequencer.h"

// Brings a music loop to the loudness every track shares and keeps its peaks
// under the ceiling; the loop stays a loop.
void masterMusic(StereoLoop& loop);
