#pragma once
#include <cstddef>
#include <vector>

// The sums the sound tests make over whole recordings, compiled optimised
// (the test programs' own code is not): seconds at -O0, milliseconds here.

// The highest cosine of `stretch` with `signal` at any offset, taken in steps
// of `step` samples (2: every frame of an interleaved stereo signal).
double bestCosine(const std::vector<double>& signal, const std::vector<double>& stretch, size_t step);

// Power spectrum of half-overlapping Hann windows of `window` samples (a
// power of two) over one channel, added into `power` (window / 2 + 1 bins).
void addPowerSpectrum(const std::vector<float>& channel, size_t window, std::vector<double>& power);
