#include <algorithm>
#include <cmath>

#include "audioFiles.h"
#include "effects.h"
#include "music.h"
#include "outputs.h"

namespace {
// The music stays below -1 dBFS even after the lossy encoder has rounded its
// peaks, and both tracks sit at one loudness.
constexpr double musicPeakLimit = 0.74;
constexpr int gameMusicSerial = 0x51475631;
constexpr int menuMusicSerial = 0x514D5531;

double rmsOf(const StereoLoop& loop) {
    double sum = 0.0;
    for (size_t i = 0; i < loop.left.size(); ++i) sum += loop.left[i] * loop.left[i] + loop.right[i] * loop.right[i];
    return std::sqrt(sum / (2.0 * loop.left.size()));
}

double loopPeak(const StereoLoop& loop) {
    return std::max(peakOf(loop.left), peakOf(loop.right));
}

void applyGain(StereoLoop& loop, double gain) {
    for (float& s : loop.left) s = static_cast<float>(s * gain);
    for (float& s : loop.right) s = static_cast<float>(s * gain);
}

// Brings both loops to the same RMS level, the highest at which neither
// peaks above the limit.
void matchLoudness(StereoLoop& a, StereoLoop& b) {
    const double rmsA = rmsOf(a), rmsB = rmsOf(b);
    const double target = std::min(musicPeakLimit * rmsA / loopPeak(a), musicPeakLimit * rmsB / loopPeak(b));
    applyGain(a, target / rmsA);
    applyGain(b, target / rmsB);
}
}  // namespace

void writeSounds(const std::string& outDir) {
    for (const Effect& effect : makeEffects()) writeWav(outDir + "/sounds/" + effect.name + ".wav", effect.samples);
    StereoLoop game = renderLoop(makeGameSong());
    StereoLoop menu = renderLoop(makeMenuSong());
    matchLoudness(game, menu);
    writeOggVorbis(outDir + "/sounds/gamemusic.ogg", game, gameMusicSerial);
    writeOggVorbis(outDir + "/sounds/menumusic.ogg", menu, menuMusicSerial);
}
