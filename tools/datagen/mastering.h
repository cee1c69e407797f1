#pragma once
#include "sequencer.h"
#include "synth.h"

// Brings a music loop to the loudness every track shares, takes out the
// rumble below the bass line and keeps its peaks under the ceiling; the loop
// stays a loop.
void masterMusic(StereoLoop& loop);

// Brings an effect to its loudness in the game's mix: a set distance above
// the music as the game plays it, and never so loud that it clips together
// with the music's highest peak. Takes out any offset and rumble first.
void masterEffect(Samples& samples);

// RMS over the part of a sound that is heard: the blocks within
// soundingRange decibels of its loudest block, so a long quiet tail does not
// pull a short sound's level down.
double soundingRms(const Samples& samples);
