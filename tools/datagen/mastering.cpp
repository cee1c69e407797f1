#include "mastering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The music stays below -1 dBFS even after the lossy encoder has rounded its
// peaks, and both tracks sit at one loudness.
constexpr double musicLoudness = 0.16;     // RMS, about -16 dBFS
constexpr double musicPeakLimit = 0.72;
constexpr int limiterReach = 110;          // samples either side, about 5 ms

double rmsOf(const StereoLoop& loop) {
    double sum = 0.0;
    for (size_t i = 0; i < loop.left.size(); ++i) sum += loop.left[i] * loop.left[i] + loop.right[i] * loop.right[i];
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
    // Each smoothed value averages minima that all cover its own sample, so it never exceeds what that sample needs.
    const std::vector<double> gain = circularWindow(circularWindow(needed, limiterReach, true), limiterReach, false);
    for (size_t i = 0; i < n; ++i) {
        loop.left[i] = static_cast<float>(loop.left[i] * gain[i]);
        loop.right[i] = static_cast<float>(loop.right[i] * gain[i]);
    }
}
}  // namespace

void masterMusic(StereoLoop& loop) {
    applyGain(loop, musicLoudness / rmsOf(loop));
    limitPeaks(loop, musicPeakLimit);
}
