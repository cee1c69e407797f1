#include "mastering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The music stays below -1 dBFS even after the lossy encoder has rounded its
// peaks, and both tracks sit at one loudness.
constexpr double musicLoudness = 0.16;  // RMS, about -16 dBFS
constexpr double musicPeakLimit = 0.72;
constexpr double minusOneDb = 0.891;  // the most any file may peak, music included
constexpr int limiterReach = 110;     // samples either side, about 5 ms

// Below the bass line there is only rumble, which small speakers distort:
// a fourth-order Butterworth cut at 40 Hz, lap after lap round the loop.
constexpr double musicLowCutHz = 40.0;
constexpr double butterworthQ = 0.7071;
constexpr int lowCutLaps = 2;

// The game plays the music at Mix_VolumeMusic(32) of 128 and the effects at
// full volume; an effect sits this far above the music as the game plays it.
constexpr double musicVolumeInGame = 32.0 / 128.0;
constexpr double effectLiftDb = 6.0;
// The mixer clips at full scale; an effect's peak plus the loudest peak any
// music file may have, as the game plays it, stays a step below it.
constexpr double mixCeiling = 0.99;
constexpr double effectPeakCeiling = mixCeiling - musicVolumeInGame * minusOneDb;
// Effects only lose their offset and infrasound; their lowest notes stay.
constexpr double effectLowCutHz = 25.0;

constexpr int soundingBlock = 1024;  // samples, about 46 ms
constexpr double soundingRange = 30.0;

double rmsOf(const StereoLoop& loop) {
    double sum = 0.0;
    for (size_t i = 0; i < loop.left.size(); ++i)
        sum += loop.left[i] * loop.left[i] + loop.right[i] * loop.right[i];
    return std::sqrt(sum / (2.0 * loop.left.size()));
}

void applyGain(StereoLoop& loop, double gain) {
    for (float& s : loop.left) s = static_cast<float>(s * gain);
    for (float& s : loop.right) s = static_cast<float>(s * gain);
}

// Minimum, or mean, of `values` over a window of `reach` samples either side,
// reading round the loop so the result is a loop too.
std::vector<double> circularWindow(const std::vector<double>& values, int reach, bool minimum) {
    const int n = static_cast<int>(values.size());
    std::vector<double> out(n);
    double sum = 0.0;
    for (int d = -reach; d <= reach; ++d) sum += values[(d + n) % n];
    for (int i = 0; i < n; ++i) {
        if (minimum) {
            double low = values[i];
            for (int d = -reach; d <= reach; ++d) low = std::min(low, values[((i + d) % n + n) % n]);
            out[i] = low;
        } else {
            out[i] = sum / (2 * reach + 1);
            sum += values[(i + reach + 1) % n] - values[((i - reach) % n + n) % n];
        }
    }
    return out;
}

// A look-ahead peak limiter: the gain dips smoothly just around the few
// peaks that would pass the ceiling and nowhere else.
void limitPeaks(StereoLoop& loop, double ceiling) {
    const size_t n = loop.left.size();
    std::vector<double> needed(n);
    for (size_t i = 0; i < n; ++i) {
        const double peak = std::max(std::fabs(loop.left[i]), std::fabs(loop.right[i]));
        needed[i] = peak > ceiling ? ceiling / peak : 1.0;
    }
    // Each smoothed value averages minima that all cover its own sample, so it never exceeds what that sample
    // needs.
    const std::vector<double> gain =
        circularWindow(circularWindow(needed, limiterReach, true), limiterReach, false);
    for (size_t i = 0; i < n; ++i) {
        loop.left[i] = static_cast<float>(loop.left[i] * gain[i]);
        loop.right[i] = static_cast<float>(loop.right[i] * gain[i]);
    }
}

// The cut runs round the loop until the filters have settled into it, so
// the last sample still runs into the first.
void cutLowsRoundTheLoop(Samples& channel) {
    Filter first(Filter::Type::HighPass, butterworthQ), second(Filter::Type::HighPass, butterworthQ);
    Samples out(channel.size());
    for (int lap = 0; lap < lowCutLaps; ++lap)
        for (size_t i = 0; i < channel.size(); ++i)
            out[i] = static_cast<float>(second.process(first.process(channel[i], musicLowCutHz), musicLowCutHz));
    channel = std::move(out);
}

void cutLows(Samples& samples, double hz) {
    Filter first(Filter::Type::HighPass, butterworthQ), second(Filter::Type::HighPass, butterworthQ);
    for (float& s : samples) s = static_cast<float>(second.process(first.process(s, hz), hz));
}

// What offset the cut leaves in a short sound goes too, taken out under a
// raised-cosine window so both ends stay silent.
void removeOffset(Samples& samples) {
    const size_t n = samples.size();
    if (n < 2) return;
    double sum = 0.0, windowSum = 0.0;
    std::vector<double> window(n);
    for (size_t i = 0; i < n; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
        sum += samples[i];
        windowSum += window[i];
    }
    const double scale = sum / windowSum;
    for (size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(samples[i] - scale * window[i]);
}
}  // namespace

double soundingRms(const Samples& samples) {
    std::vector<double> blocks;
    for (size_t start = 0; start < samples.size(); start += soundingBlock) {
        const size_t end = std::min(samples.size(), start + soundingBlock);
        double sum = 0.0;
        for (size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        blocks.push_back(sum / static_cast<double>(end - start));
    }
    if (blocks.empty()) return 0.0;
    const double gate = *std::max_element(blocks.begin(), blocks.end()) * std::pow(10.0, -soundingRange / 10.0);
    double sum = 0.0;
    int count = 0;
    for (double block : blocks)
        if (block >= gate) sum += block, ++count;
    return std::sqrt(sum / count);
}

void masterMusic(StereoLoop& loop) {
    cutLowsRoundTheLoop(loop.left);
    cutLowsRoundTheLoop(loop.right);
    applyGain(loop, musicLoudness / rmsOf(loop));
    limitPeaks(loop, musicPeakLimit);
}

void masterEffect(Samples& samples) {
    cutLows(samples, effectLowCutHz);
    removeOffset(samples);
    const double target = musicLoudness * musicVolumeInGame * std::pow(10.0, effectLiftDb / 20.0);
    const double rms = soundingRms(samples);
    if (rms <= 0.0) return;
    const double gain = std::min(target / rms, effectPeakCeiling / peakOf(samples));
    for (float& s : samples) s = static_cast<float>(s * gain);
}
