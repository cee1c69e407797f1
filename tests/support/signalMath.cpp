/*
 * Finds how closely a stretch of samples matches any place tried in a signal, and sums the power
 * spectra of overlapping windows of a channel. bestCosine works on the samples directly.
 * addPowerSpectrum tapers each window and passes it through the in-place fft, whose size must be a
 * power of two.
 */
#include "support/signalMath.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the elements in bit-reversed order: for n = 8, index 1 (001) swaps with 4 (100). The
    // test i < j makes each swap happen once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / length);
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1.0;
            for (size_t j = 0; j < length / 2; ++j, w *= step) {
                const std::complex<double> u = a[i + j], v = a[i + j + length / 2] * w;
                a[i + j] = u + v;
                a[i + j + length / 2] = u - v;
            }
        }
    }
}
}  // namespace

double bestCosine(const std::vector<double>& signal, const std::vector<double>& stretch, size_t step) {
    // Starting from 0 means that negative matches, silence and an empty stretch give 0.
    double best = 0.0;
    double stretchEnergy = 0.0;
    for (double v : stretch) stretchEnergy += v * v;
    for (size_t at = 0; stretch.size() > 0 && at + stretch.size() <= signal.size(); at += step) {
        double dot = 0.0, energy = 0.0;
        for (size_t i = 0; i < stretch.size(); ++i) {
            dot += signal[at + i] * stretch[i];
            energy += signal[at + i] * signal[at + i];
        }
        if (energy > 0 && stretchEnergy > 0) best = std::max(best, dot / std::sqrt(energy * stretchEnergy));
    }
    return best;
}

void addPowerSpectrum(const std::vector<float>& channel, size_t window, std::vector<double>& power) {
    std::vector<std::complex<double>> bins(window);
    // Windows overlap by half: 8 samples with a window of 4 start at 0, 2 and 4. The window must
    // be at least 2, or start would not advance. Results add to what power already holds.
    for (size_t start = 0; start + window <= channel.size(); start += window / 2) {
        for (size_t i = 0; i < window; ++i)
            bins[i] = channel[start + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / window));
        fft(bins);
        for (size_t k = 0; k < power.size(); ++k) power[k] += std::norm(bins[k]);
    }
}
