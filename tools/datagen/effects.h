#pragma once
#include <string>
#include <vector>

#include "synth.h"

struct Effect {
    std::string name;  // its file's name under soundsDir
    Samples samples;   // mono, at sampleRate, mastered for the mix
};

// The eight effects of the game, ready to write.
std::vector<Effect> makeEffects();
