#pragma once
#include <string>

#include "sequencer.h"
#include "synth.h"

// 16-bit mono WAV at sampleRate.
void writeWav(const std::string& path, const Samples& samples);

// Ogg Vorbis, stereo at sampleRate. The stream serial number is fixed, so the
// file has the same bytes on every run.
void writeOggVorbis(const std::string& path, const StereoLoop& loop, int serialNumber);
