#pragma once
#include <string>
#include <vector>

#include "synth.h"

struct Effect {
    std::string name;  // file name without ".wav"
    Samples samples;   // mono, at sampleRate, mastered for the mix
};

// The eight effects of the game, ready to write.
std::vector<Effect> makeEffects();
