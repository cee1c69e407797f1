// The effects and music that the build synthesises: the mixer loads every
// one the way the game does, each lasts as long as its use allows, peaks
// stay at or below -1 dBFS, and the music loops without a seam.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Checks the built sound files along two paths. The mixer fixture loads them through SDL_mixer and
// turns the size of the converted chunk into seconds, while the other tests decode them with
// libsndfile into float samples per channel and measure peak, RMS level, edges and loop seam. The
// two tables of names drive both paths, so a sound added there is covered by the loops over that
// table.
const std::string soundDir = std::string(QUARVEX_BUILD_DIR) + "/data/sounds/";
// Amplitude ratio for -1 dB, about 0.891 where full scale is 1.0.
const double minusOneDb = std::pow(10.0, -1.0 / 20.0);

struct EffectRule {
    const char* name;
    double maxSeconds;
};

// The shot has the tight limit, a quarter of a second; the others may last up to 2.5 seconds.
const EffectRule effectRules[] = {
    {"extrahealth", 2.5}, {"supershoot", 2.5}, {"hyperspace", 2.5}, {"excellentwork", 2.5},
    {"gameover", 2.5},    {"hypersound", 2.5}, {"shot", 0.25},      {"tock", 2.5},
};
const char* const musicNames[] = {"gamemusic", "menumusic"};

// Decoded samples of a sound file, one vector per channel.
struct Decoded {
    // libsndfile wants the format field zero when opening a file to read, hence the braces.
    SF_INFO info{};
    std::vector<std::vector<float>> channels;
};

// On an unreadable file this records a failure and returns no channels. Callers must check that
// channels is not empty before they measure anything.
Decoded decode(const std::string& path) {
    Decoded decoded;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &decoded.info);
    if (file == nullptr) {
        ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
        return decoded;
    }
    std::vector<float> interleaved(static_cast<size_t>(decoded.info.frames) * decoded.info.channels);
    // sf_readf_float counts frames, not single samples, so the buffer holds frames times channels
    // floats.
    const sf_count_t got = sf_readf_float(file, interleaved.data(), decoded.info.frames);
    sf_close(file);
    EXPECT_EQ(got, decoded.info.frames);
    // Sized by the frames really read, so a short read leaves no invented silence at the end.
    decoded.channels.assign(decoded.info.channels, std::vector<float>(got));
    // Frames lie one after another with their channels side by side: in a stereo file, frame 3 of
    // channel 1 is at index 3 * 2 + 1 = 7.
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < decoded.info.channels; ++c) decoded.channels[c][i] = interleaved[i * decoded.info.channels + c];
    return decoded;
}

double peakOf(const Decoded& sound) {
    double peak = 0.0;
    for (const auto& channel : sound.channels)
        for (float s : channel) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

// Pools the samples of all channels into one mean before taking the root. The sound needs at least
// one sample, or the division has a zero count.
double rmsOf(const Decoded& sound) {
    double sum = 0.0;
    size_t count = 0;
    for (const auto& channel : sound.channels) {
        for (float s : channel) sum += s * s;
        count += channel.size();
    }
    return std::sqrt(sum / count);
}

// The mixer opened exactly as the game opens it, with SDL's dummy audio driver.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16MSB, 2, 2048), 0) << Mix_GetError();
        int channels = 0;
        Uint16 format = 0;
        // Asks for the format the device really got, which may differ from the one requested;
        // loaded chunks are converted to it, so lengths must be worked out from it.
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
        // The low byte of an SDL audio format is its bits per sample. With 22050 Hz, 2 channels
        // and 16 bits this gives 22050 * 2 * 2 = 88200.
        bytesPerSecond = frequency * channels * ((format & 0xFF) / 8);
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_Quit();
    }

    // Plays-out length of a chunk as loaded by Mix_LoadWAV_RW, as the game loads it.
    double chunkSeconds(const std::string& path) {
        // The final 1 makes the mixer close the SDL_RWops itself.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (chunk == nullptr) {
            ADD_FAILURE() << "the mixer refuses " << path << ": " << Mix_GetError();
            // Zero seconds also fails the callers' lower bounds.
            return 0.0;
        }
        // alen counts bytes after conversion: 44100 bytes at 88200 per second last 0.5 seconds.
        const double seconds = static_cast<double>(chunk->alen) / bytesPerSecond;
        Mix_FreeChunk(chunk);
        return seconds;
    }

    int frequency = 0;
    int bytesPerSecond = 0;
};

TEST_F(MixerTest, EveryEffectLoadsAndIsShortEnoughForItsUse) {
    for (const EffectRule& rule : effectRules) {
        const double seconds = chunkSeconds(soundDir + rule.name + ".wav");
        // The lower bound catches a file that loads but holds next to nothing.
        EXPECT_GT(seconds, 0.03) << rule.name;
        EXPECT_LT(seconds, rule.maxSeconds) << rule.name;
    }
}

TEST_F(MixerTest, BothTracksLoadAsMusicAndLastAtLeastAMinute) {
    for (const char* name : musicNames) {
        const std::string path = soundDir + name + ".ogg";
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        EXPECT_NE(music, nullptr) << name << ": " << Mix_GetError();
        if (music != nullptr) Mix_FreeMusic(music);
        // Loading the track as a chunk decodes it whole, which gives a length to measure.
        EXPECT_GE(chunkSeconds(path), 60.0) << name;
    }
}

TEST(SoundFiles, EffectsAre22kHz16BitWavePeakingAtMostMinusOneDbWithoutEdgeClicks) {
    for (const EffectRule& rule : effectRules) {
        const Decoded effect = decode(soundDir + rule.name + ".wav");
        ASSERT_FALSE(effect.channels.empty()) << rule.name;
        EXPECT_EQ(effect.info.samplerate, 22050) << rule.name;
        // Compares the whole format word, so a different byte order flag would fail as well.
        EXPECT_EQ(effect.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << rule.name;
        EXPECT_LE(peakOf(effect), minusOneDb) << rule.name;
        EXPECT_GE(peakOf(effect), 0.5) << rule.name << " is too quiet";
        for (const auto& channel : effect.channels) {
            // A first or last sample far from zero would be heard as a jump from or to silence;
            // 0.01 is -40 dBFS.
            EXPECT_LT(std::fabs(channel.front()), 0.01) << rule.name << " starts with a click";
            EXPECT_LT(std::fabs(channel.back()), 0.01) << rule.name << " ends with a click";
        }
    }
}

TEST(SoundFiles, MusicIsOggVorbisPeakingAtMostMinusOneDbAtOneLoudness) {
    std::vector<double> loudness;
    for (const char* name : musicNames) {
        const Decoded music = decode(soundDir + name + ".ogg");
        ASSERT_FALSE(music.channels.empty()) << name;
        EXPECT_EQ(music.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_OGG) << name;
        EXPECT_EQ(music.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS) << name;
        EXPECT_LE(peakOf(music), minusOneDb) << name;
        // RMS as decibels below full scale: 0.1 becomes -20.
        loudness.push_back(20.0 * std::log10(rmsOf(music)));
    }
    // Both entries exist here, because a track that fails to decode ends the test inside the loop.
    EXPECT_NEAR(loudness[0], loudness[1], 1.0) << "RMS levels in dBFS";
    EXPECT_GT(loudness[0], -24.0) << "music too quiet";
}

TEST(SoundFiles, MusicEndRunsIntoItsStartWithoutAJump) {
    for (const char* name : musicNames) {
        const Decoded music = decode(soundDir + name + ".ogg");
        ASSERT_FALSE(music.channels.empty()) << name;
        for (const auto& channel : music.channels) {
            // Compare the step across the seam with the steps inside the track.
            double sum = 0.0;
            for (size_t i = 1; i < channel.size(); ++i) sum += (channel[i] - channel[i - 1]) * (channel[i] - channel[i - 1]);
            // The root mean square of the steps, of which n samples have n - 1. If it is 0.02, the
            // seam may jump by up to 0.08.
            const double typicalStep = std::sqrt(sum / (channel.size() - 1));
            const double seamStep = std::fabs(channel.front() - channel.back());
            EXPECT_LE(seamStep, 4.0 * typicalStep) << name;
            // A loop neither fades out at its end nor in at its start.
            double head = 0.0, tail = 0.0, all = 0.0;
            const size_t window = 2205;  // a tenth of a second
            // Sums the energy of the first and last window, the tail walking backwards from the
            // last sample. The channel must hold at least one window of samples.
            for (size_t i = 0; i < window; ++i) {
                head += channel[i] * channel[i];
                tail += channel[channel.size() - 1 - i] * channel[channel.size() - 1 - i];
            }
            for (float s : channel) all += s * s;
            // The energy a window would hold at the track's average level. The limit of 0.01 is in
            // energy, so an edge may be up to 20 dB quieter than average, a tenth in amplitude.
            const double levelPerWindow = all * window / channel.size();
            EXPECT_GT(head, 0.01 * levelPerWindow) << name << " fades in instead of looping";
            EXPECT_GT(tail, 0.01 * levelPerWindow) << name << " fades out instead of looping";
        }
    }
}
}  // namespace
