// The effects and music that the build synthesises: the mixer loads every
// one the way the game does, each lasts as long as its use allows, peaks
// stay at or below -1 dBFS, and the music loops without a seam. In the
// game's mix no effect can clip with the music, effects and music sit
// within reach of each other, no file carries an offset, and the music has
// no rumble below its bass line.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "assets/dataFiles.h"
#include "assets/resources.h"
#include "support/signalMath.h"

namespace {
const std::string soundDir = std::string(QUARVEX_BUILD_DIR) + "/data/" + soundsDir;
const double minusOneDb = std::pow(10.0, -1.0 / 20.0);

// An effect lasts at most this long; the shot, fired many times a second,
// far less.
constexpr double effectMaxSeconds = 2.5;
constexpr double shotMaxSeconds = 0.25;

struct EffectRule {
    std::string name;
    double maxSeconds;
};

const std::vector<EffectRule> effectRules = [] {
    std::vector<EffectRule> rules;
    for (const ChunkFile& file : chunkFiles) {
        rules.push_back({file.name, file.chunk == &shotSound ? shotMaxSeconds : effectMaxSeconds});
    }
    return rules;
}();
const std::vector<std::string> musicNames = [] {
    std::vector<std::string> names;
    for (const MusicFile& file : musicFiles) names.push_back(file.name);
    return names;
}();

// The game plays effects at full volume and music at Mix_VolumeMusic(32) of 128.
constexpr double musicVolumeInGame = 32.0 / 128.0;
constexpr double mixCeiling = 0.99;
constexpr double balanceRangeDb = 10.0;
constexpr double largestOffset = 0.002;

// Decoded samples of a sound file, one vector per channel.
struct Decoded {
    SF_INFO info{};
    std::vector<std::vector<float>> channels;
};

Decoded decodeFile(const std::string& path) {
    Decoded decoded;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &decoded.info);
    if (file == nullptr) {
        ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
        return decoded;
    }
    std::vector<float> interleaved(static_cast<size_t>(decoded.info.frames) * decoded.info.channels);
    const sf_count_t got = sf_readf_float(file, interleaved.data(), decoded.info.frames);
    sf_close(file);
    EXPECT_EQ(got, decoded.info.frames);
    decoded.channels.assign(decoded.info.channels, std::vector<float>(got));
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < decoded.info.channels; ++c)
            decoded.channels[c][i] = interleaved[i * decoded.info.channels + c];
    return decoded;
}

// Each file decoded once for all the tests: a track takes a quarter second.
const Decoded& decode(const std::string& path) {
    static std::map<std::string, Decoded> decoded;
    auto found = decoded.find(path);
    if (found == decoded.end()) found = decoded.emplace(path, decodeFile(path)).first;
    return found->second;
}

double peakOf(const Decoded& sound) {
    double peak = 0.0;
    for (const auto& channel : sound.channels)
        for (float s : channel) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

double rmsOf(const Decoded& sound) {
    double sum = 0.0;
    size_t count = 0;
    for (const auto& channel : sound.channels) {
        for (float s : channel) sum += s * s;
        count += channel.size();
    }
    return std::sqrt(sum / count);
}

double decibels(double level) { return 20.0 * std::log10(level); }

// RMS over the part that is heard: blocks of 1024 frames within 30 dB of the
// loudest block, so a bell's long quiet tail does not count as the bell.
double soundingRmsOf(const Decoded& sound) {
    constexpr size_t block = 1024;
    constexpr double rangeDb = 30.0;
    const size_t frames = sound.channels.front().size();
    std::vector<double> levels;
    for (size_t start = 0; start < frames; start += block) {
        const size_t end = std::min(frames, start + block);
        double sum = 0.0;
        for (const auto& channel : sound.channels)
            for (size_t i = start; i < end; ++i) sum += channel[i] * channel[i];
        levels.push_back(sum / ((end - start) * sound.channels.size()));
    }
    const double gate = *std::max_element(levels.begin(), levels.end()) * std::pow(10.0, -rangeDb / 10.0);
    double sum = 0.0;
    int count = 0;
    for (double level : levels)
        if (level >= gate) sum += level, ++count;
    return std::sqrt(sum / count);
}

// Power spectra summed over every channel.
constexpr size_t spectrumWindow = 8192;
std::vector<double> powerSpectrum(const Decoded& sound) {
    std::vector<double> power(spectrumWindow / 2 + 1, 0.0);
    for (const auto& channel : sound.channels) addPowerSpectrum(channel, spectrumWindow, power);
    return power;
}

// Share of the energy, offset included, from `lowHz` up to below `highHz`.
double energyShare(const std::vector<double>& power, int sampleRate, double lowHz, double highHz) {
    double band = 0.0, all = 0.0;
    for (size_t k = 0; k < power.size(); ++k) {
        const double hz = static_cast<double>(k) * sampleRate / spectrumWindow;
        all += power[k];
        if (hz >= lowHz && hz < highHz) band += power[k];
    }
    return band / all;
}

// The mixer opened exactly as the game opens it, with SDL's dummy audio driver.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16MSB, 2, 2048), 0) << Mix_GetError();
        int channels = 0;
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
        bytesPerSecond = frequency * channels * ((format & 0xFF) / 8);
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_Quit();
    }

    // Plays-out length of a chunk as loaded by Mix_LoadWAV_RW, as the game loads it.
    double chunkSeconds(const std::string& path) {
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (chunk == nullptr) {
            ADD_FAILURE() << "the mixer refuses " << path << ": " << Mix_GetError();
            return 0.0;
        }
        const double seconds = static_cast<double>(chunk->alen) / bytesPerSecond;
        Mix_FreeChunk(chunk);
        return seconds;
    }

    int frequency = 0;
    int bytesPerSecond = 0;
};

TEST_F(MixerTest, EveryEffectLoadsAndIsShortEnoughForItsUse) {
    for (const EffectRule& rule : effectRules) {
        const double seconds = chunkSeconds(soundDir + rule.name);
        EXPECT_GT(seconds, 0.03) << rule.name;
        EXPECT_LT(seconds, rule.maxSeconds) << rule.name;
    }
}

TEST_F(MixerTest, BothTracksLoadAsMusicAndLastAtLeastAMinute) {
    for (const std::string& name : musicNames) {
        const std::string path = soundDir + name;
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        EXPECT_NE(music, nullptr) << name << ": " << Mix_GetError();
        if (music != nullptr) Mix_FreeMusic(music);
        EXPECT_GE(chunkSeconds(path), 60.0) << name;
    }
}

// How loud an effect must be is set against the music it plays over (SoundMix below).
TEST(SoundFiles, EffectsAre22kHz16BitWavePeakingAtMostMinusOneDbWithoutEdgeClicks) {
    for (const EffectRule& rule : effectRules) {
        const Decoded& effect = decode(soundDir + rule.name);
        ASSERT_FALSE(effect.channels.empty()) << rule.name;
        EXPECT_EQ(effect.info.samplerate, 22050) << rule.name;
        EXPECT_EQ(effect.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << rule.name;
        EXPECT_LE(peakOf(effect), minusOneDb) << rule.name;
        for (const auto& channel : effect.channels) {
            EXPECT_LT(std::fabs(channel.front()), 0.01) << rule.name << " starts with a click";
            EXPECT_LT(std::fabs(channel.back()), 0.01) << rule.name << " ends with a click";
        }
    }
}

TEST(SoundFiles, MusicIsOggVorbisPeakingAtMostMinusOneDbAtOneLoudness) {
    std::vector<double> loudness;
    for (const std::string& name : musicNames) {
        const Decoded& music = decode(soundDir + name);
        ASSERT_FALSE(music.channels.empty()) << name;
        EXPECT_EQ(music.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_OGG) << name;
        EXPECT_EQ(music.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS) << name;
        EXPECT_LE(peakOf(music), minusOneDb) << name;
        loudness.push_back(20.0 * std::log10(rmsOf(music)));
    }
    EXPECT_NEAR(loudness[0], loudness[1], 1.0) << "RMS levels in dBFS";
    EXPECT_GT(loudness[0], -24.0) << "music too quiet";
}

TEST(SoundFiles, MusicEndRunsIntoItsStartWithoutAJump) {
    for (const std::string& name : musicNames) {
        const Decoded& music = decode(soundDir + name);
        ASSERT_FALSE(music.channels.empty()) << name;
        for (const auto& channel : music.channels) {
            // Compare the step across the seam with the steps inside the track.
            double sum = 0.0;
            for (size_t i = 1; i < channel.size(); ++i)
                sum += (channel[i] - channel[i - 1]) * (channel[i] - channel[i - 1]);
            const double typicalStep = std::sqrt(sum / (channel.size() - 1));
            const double seamStep = std::fabs(channel.front() - channel.back());
            EXPECT_LE(seamStep, 4.0 * typicalStep) << name;
            // A loop neither fades out at its end nor in at its start.
            double head = 0.0, tail = 0.0, all = 0.0;
            const size_t window = 2205;  // a tenth of a second
            for (size_t i = 0; i < window; ++i) {
                head += channel[i] * channel[i];
                tail += channel[channel.size() - 1 - i] * channel[channel.size() - 1 - i];
            }
            for (float s : channel) all += s * s;
            const double levelPerWindow = all * window / channel.size();
            EXPECT_GT(head, 0.01 * levelPerWindow) << name << " fades in instead of looping";
            EXPECT_GT(tail, 0.01 * levelPerWindow) << name << " fades out instead of looping";
        }
    }
}
}  // namespace

namespace {
std::vector<Decoded> decodeAll(const std::vector<std::string>& paths) {
    std::vector<Decoded> sounds;
    for (const std::string& path : paths) sounds.push_back(decode(path));
    return sounds;
}

std::vector<std::string> effectPaths() {
    std::vector<std::string> paths;
    for (const EffectRule& rule : effectRules) paths.push_back(soundDir + rule.name);
    return paths;
}

std::vector<std::string> musicPaths() {
    std::vector<std::string> paths;
    for (const std::string& name : musicNames) paths.push_back(soundDir + name);
    return paths;
}

// Any one effect over the loudest moment of either track, as the game mixes
// them, stays under full scale: by the files' own peaks, not by luck.
TEST(SoundMix, NoEffectClipsOverTheMusicAtItsGameVolume) {
    double musicPeak = 0.0;
    for (const Decoded& music : decodeAll(musicPaths())) musicPeak = std::max(musicPeak, peakOf(music));
    const std::vector<Decoded> effects = decodeAll(effectPaths());
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_LE(peakOf(effects[i]) + musicVolumeInGame * musicPeak, mixCeiling) << effectRules[i].name;
}

TEST(SoundMix, EffectsSitWithinTenDecibelsOfTheMusicAsTheGamePlaysIt) {
    const std::vector<Decoded> tracks = decodeAll(musicPaths());
    const std::vector<Decoded> effects = decodeAll(effectPaths());
    for (size_t t = 0; t < tracks.size(); ++t) {
        const double musicHeard = decibels(rmsOf(tracks[t]) * musicVolumeInGame);
        for (size_t i = 0; i < effects.size(); ++i)
            EXPECT_NEAR(decibels(soundingRmsOf(effects[i])), musicHeard, balanceRangeDb)
                << effectRules[i].name << " against " << musicNames[t] << ", in dBFS";
    }
}

TEST(SoundFiles, NoFileCarriesAnOffset) {
    std::vector<std::string> paths = effectPaths();
    for (const std::string& path : musicPaths()) paths.push_back(path);
    for (const std::string& path : paths) {
        const Decoded& sound = decode(path);
        for (const auto& channel : sound.channels) {
            double sum = 0.0;
            for (float s : channel) sum += s;
            EXPECT_LT(std::fabs(sum / channel.size()), largestOffset) << path;
        }
    }
}

// Under 40 Hz there is only rumble, which small speakers turn into
// distortion; the bass line above it keeps its weight.
TEST(SoundFiles, MusicKeepsItsBassLineWithoutRumbleBelowIt) {
    constexpr double rumbleHz = 40.0, bassTopHz = 250.0;
    constexpr double mostRumble = 0.03, leastBass = 0.40;
    for (const std::string& path : musicPaths()) {
        const Decoded& music = decode(path);
        ASSERT_FALSE(music.channels.empty()) << path;
        const std::vector<double> power = powerSpectrum(music);
        EXPECT_LT(energyShare(power, music.info.samplerate, 0.0, rumbleHz), mostRumble) << path;
        EXPECT_GE(energyShare(power, music.info.samplerate, rumbleHz, bassTopHz), leastBass) << path;
    }
}
}  // namespace
