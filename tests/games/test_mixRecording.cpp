// Scripted games played with sound through SDL's disk audio driver, which
// writes what the real mixer plays to a file. The whole recording must hold
// no clipped sample, keep every effect within 10 dB of the music around it,
// and carry each event's effect from the very buffer the event fell in: a
// shot's sound where the scripted shot was fired, the level-cleared jingle
// where the wave fell, the hyperspace sounds where the bonus was taken and
// the jumps were made.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/resources.h"
#include "game/levelTable.h"
#include "game/playFrame.h"
#include "game/world.h"
#include "objects/Ship.h"
#include "support/replay.h"
#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

namespace {
// The game opens the mixer at 22050 Hz, 16-bit big-endian stereo, in
// buffers of 2048 frames, and plays a frame every framePeriodMs.
constexpr int mixRate = 22050;
constexpr int bufferFrames = 2048;
constexpr size_t bufferBytes = bufferFrames * 4;
constexpr double framePeriodSeconds = framePeriodMs / 1000.0;
// A short pause after each buffer keeps the recording faster than real time
// yet lets the frames keep step with it.
constexpr const char* diskDelayMs = "5";
constexpr Uint32 stallLimitMs = 20000;
constexpr double balanceRangeDb = 10.0;
// The share of an effect's own waveform found at its place in the mix; the
// music and the other effects under it are unrelated to it.
constexpr double leastPresence = 0.9, mostPresence = 1.1;

// Every buffer the mixer hands to the driver, as its post-mix hook sees it.
struct MixLog {
    std::atomic<int> buffers{0};
    std::vector<Uint8> bytes;
};

void logBuffer(void* log, Uint8* stream, int length) {
    auto* mix = static_cast<MixLog*>(log);
    mix->bytes.insert(mix->bytes.end(), stream, stream + length);
    mix->buffers.fetch_add(1);
}

// An effect the game started during one frame: it sounds from the start of
// a buffer between the two counts taken round that frame.
struct Event {
    const char* effect;
    int frame;
    int firstBuffer, lastBuffer;
};

// The chunks as the mixer holds them, in its own format: what it adds in.
struct EffectSound {
    const char* name;
    Mix_Chunk** handle;
    std::vector<Sint16> samples;  // interleaved stereo
};

std::vector<EffectSound> effectSounds() {
    return {{"shot", &shotSound, {}},
            {"excellentwork", &excellentWorkSound, {}},
            {"hyperspace", &hyperspaceSound, {}},
            {"hypersound", &hyperSound, {}}};
}

std::vector<Sint16> bigEndianSamples(const Uint8* bytes, size_t count) {
    std::vector<Sint16> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<Sint16>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    return samples;
}

struct Recording {
    std::vector<Sint16> samples;  // interleaved stereo, from the driver's file
    size_t loggedFrom = 0;        // frame of the file where the post-mix log begins
    std::vector<Event> events;
    std::vector<EffectSound> effects;
};

const EffectSound& soundOf(const Recording& recording, const std::string& name) {
    for (const EffectSound& sound : recording.effects)
        if (name == sound.name) return sound;
    throw std::runtime_error("no effect " + name);
}

class MixRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        openTestScreen();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioFile = makeScratchDir("mixRecording") + "/audio.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", diskDelayMs, 1);
    }
    void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Plays the script in step with the mixer: a frame runs once the mixer
    // has played up to its time, and each event is stamped with the buffers
    // counted just before and just after its frame.
    Recording record(const std::string& scriptName) {
        const ReplayScript script = parseReplayScript(readFile(replayDir + scriptName + ".script"));
        Recording recording;
        MixLog log;
        {
            GameSession session(script.seed, DataSource::Build, Backdrop::AsLoaded, SessionSound::On);
            EXPECT_TRUE(soundEnabled) << "the disk driver did not open";
            recording.effects = effectSounds();
            for (EffectSound& sound : recording.effects) {
                if (*sound.handle == nullptr) {
                    ADD_FAILURE() << sound.name << " did not load";
                    continue;
                }
                sound.samples = bigEndianSamples((*sound.handle)->abuf, (*sound.handle)->alen / 2);
            }
            Mix_SetPostMix(logBuffer, &log);
            size_t next = 0;
            for (int frame = 0; frame < script.frames; ++frame) {
                waitForMixer(log,
                             static_cast<int>(std::ceil(frame * framePeriodSeconds * mixRate / bufferFrames)));
                const int levelBefore = levelNumber;
                const int flagsBefore = ship->getFlags();
                const int bulletsBefore = bulletsInFlight();
                bool jumpKey = false;
                for (; next < script.keys.size() && script.keys[next].frame <= frame; ++next) {
                    session.pushKey(script.keys[next].key, script.keys[next].down);
                    jumpKey |= script.keys[next].down && script.keys[next].key == SDLK_h;
                }
                const size_t eventsBefore = recording.events.size();
                const int before = log.buffers.load();
                session.frame();
                const int after = log.buffers.load();
                auto stamp = [&](const char* effect) {
                    recording.events.push_back({effect, frame, before, after});
                };
                if (bulletsInFlight() > bulletsBefore) stamp("shot");
                if (levelNumber > levelBefore) stamp("excellentwork");
                if ((ship->getFlags() & HyperspaceReady) && !(flagsBefore & HyperspaceReady)) stamp("hyperspace");
                if (jumpKey && (flagsBefore & HyperspaceReady)) stamp("hypersound");
                // The mixer runs free of the frames and may stall on a loaded
                // machine: were the next shot fired before it mixed again, that
                // shot would restart the channel and this one never sound.
                if (recording.events.size() > eventsBefore) waitForMixer(log, after + 1);
                if (!session.playing()) break;
            }
            // Room for the last effects to ring out.
            size_t longest = 0;
            for (const EffectSound& sound : recording.effects)
                longest = std::max(longest, sound.samples.size() / 2);
            waitForMixer(log, log.buffers.load() + static_cast<int>(longest / bufferFrames) + 2);
            Mix_SetPostMix(nullptr, nullptr);
        }
        const std::string raw = readFile(audioFile);
        recording.samples = bigEndianSamples(reinterpret_cast<const Uint8*>(raw.data()), raw.size() / 2);
        recording.loggedFrom = alignLog(raw, log);
        return recording;
    }

    std::string audioFile;

private:
    static int bulletsInFlight() {
        return static_cast<int>(std::count_if(playerBullets, playerBullets + playerBulletSlots,
                                              [](const Bullet* b) { return b != nullptr; }));
    }

    static void waitForMixer(const MixLog& log, int buffers) {
        Uint32 lastProgress = SDL_GetTicks();
        int seen = log.buffers.load();
        while (seen < buffers) {
            SDL_Delay(1);
            const int now = log.buffers.load();
            if (now != seen) seen = now, lastProgress = SDL_GetTicks();
            if (SDL_GetTicks() - lastProgress > stallLimitMs) {
                ADD_FAILURE() << "the mixer stopped at buffer " << seen;
                return;
            }
        }
    }

    // The driver's file starts with the buffers mixed while the game was set
    // up; the log starts later. Its first buffer shows where, and every
    // logged buffer must then be in the file as it was mixed.
    static size_t alignLog(const std::string& raw, const MixLog& log) {
        const size_t logged = log.bytes.size() / bufferBytes;
        if (logged == 0 || raw.size() < bufferBytes) {
            ADD_FAILURE() << "nothing recorded";
            return 0;
        }
        for (size_t start = 0; start + bufferBytes <= raw.size(); start += bufferBytes) {
            if (std::memcmp(raw.data() + start, log.bytes.data(), bufferBytes) != 0) continue;
            const size_t inFile = std::min(logged, (raw.size() - start) / bufferBytes);
            EXPECT_GE(inFile + 1, logged) << "the file misses mixed buffers";
            EXPECT_EQ(std::memcmp(raw.data() + start, log.bytes.data(), inFile * bufferBytes), 0)
                << "the file is not what the mixer played";
            return start / 4;
        }
        ADD_FAILURE() << "the mixed buffers are not in the driver's file";
        return 0;
    }
};

double decibels(double level) { return 20.0 * std::log10(level); }

// Where an effect of `events[i]` sounds in the recording: from the start of
// the buffer where its waveform is found, until it ends or the next start of
// the same effect cuts it off. Returns the share of the waveform found.
struct Placement {
    size_t start = 0, frames = 0;
    double presence = 0.0;
};

Placement place(const Recording& recording, size_t i) {
    const Event& event = recording.events[i];
    const std::vector<Sint16>& effect = soundOf(recording, event.effect).samples;
    int cutAt = -1;
    for (size_t j = i + 1; j < recording.events.size() && cutAt < 0; ++j)
        if (std::strcmp(recording.events[j].effect, event.effect) == 0) cutAt = recording.events[j].firstBuffer;
    Placement best;
    for (int buffer = event.firstBuffer; buffer <= event.lastBuffer; ++buffer) {
        Placement here;
        here.start = recording.loggedFrom + static_cast<size_t>(buffer) * bufferFrames;
        here.frames = effect.size() / 2;
        if (cutAt >= 0) here.frames = std::min(here.frames, static_cast<size_t>(cutAt - buffer) * bufferFrames);
        here.frames = std::min(here.frames,
                               recording.samples.size() / 2 - std::min(here.start, recording.samples.size() / 2));
        double along = 0.0, own = 0.0;
        for (size_t k = 0; k < 2 * here.frames; ++k) {
            along += static_cast<double>(recording.samples[2 * here.start + k]) * effect[k];
            own += static_cast<double>(effect[k]) * effect[k];
        }
        here.presence = own > 0.0 ? along / own : 0.0;
        if (std::fabs(here.presence - 1.0) < std::fabs(best.presence - 1.0)) best = here;
    }
    return best;
}

// RMS over the blocks of a stretch within 30 dB of its loudest block.
double soundingRms(const std::vector<Sint16>& samples, size_t start, size_t frames) {
    constexpr size_t block = 1024;
    std::vector<double> levels;
    for (size_t b = start; b < start + frames; b += block) {
        const size_t end = std::min(start + frames, b + block);
        double sum = 0.0;
        for (size_t k = 2 * b; k < 2 * end; ++k) sum += static_cast<double>(samples[k]) * samples[k];
        levels.push_back(sum / (2.0 * (end - b)));
    }
    const double gate = *std::max_element(levels.begin(), levels.end()) / 1000.0;
    double sum = 0.0;
    int count = 0;
    for (double level : levels)
        if (level >= gate) sum += level, ++count;
    return std::sqrt(sum / count) / 32768.0;
}

struct ScriptedGame {
    const char* script;
    std::vector<std::pair<const char*, int>> leastEvents;  // effect, how many at least
};

const ScriptedGame scriptedGames[] = {
    {"turn-and-fire", {{"shot", 5}, {"excellentwork", 1}}},
    {"hyperspace-bonus", {{"shot", 1}, {"hyperspace", 1}, {"hypersound", 2}}},
};

void PrintTo(const ScriptedGame& game, std::ostream* out) { *out << game.script; }

class MixRecordingOf : public MixRecordingTest, public ::testing::WithParamInterface<ScriptedGame> {};

TEST_P(MixRecordingOf, HoldsNoClipEveryEffectInPlaceAndBalancedWithTheMusic) {
    const ScriptedGame& game = GetParam();
    const Recording recording = record(game.script);
    ASSERT_FALSE(HasFailure());
    const std::vector<Sint16>& mix = recording.samples;

    const size_t clipped =
        std::count_if(mix.begin(), mix.end(), [](Sint16 s) { return s == 32767 || s == -32768; });
    EXPECT_EQ(clipped, 0u) << "samples at full scale in " << mix.size();

    for (const auto& [effect, least] : game.leastEvents) {
        const char* name = effect;  // C++17 lambdas cannot capture a structured binding
        const auto count = std::count_if(recording.events.begin(), recording.events.end(),
                                         [name](const Event& e) { return std::strcmp(e.effect, name) == 0; });
        EXPECT_GE(count, least) << effect << ": the script no longer shows it";
    }

    // Each effect where its event fell, and the frames it covers.
    std::vector<bool> underEffect(mix.size() / 2, false);
    std::vector<Placement> placements;
    for (size_t i = 0; i < recording.events.size(); ++i) {
        const Event& event = recording.events[i];
        const Placement placement = place(recording, i);
        EXPECT_GE(placement.presence, leastPresence) << event.effect << " of frame " << event.frame;
        EXPECT_LE(placement.presence, mostPresence) << event.effect << " of frame " << event.frame;
        const size_t fullLength = soundOf(recording, event.effect).samples.size() / 2;
        for (size_t k = placement.start;
             k < std::min(underEffect.size(), placement.start + fullLength + bufferFrames); ++k)
            underEffect[k] = true;
        placements.push_back(placement);
    }

    // The music alone, where no effect sounds, against each effect as heard in the mix.
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = recording.loggedFrom; k < underEffect.size(); ++k)
        if (!underEffect[k])
            sum += double(mix[2 * k]) * mix[2 * k] + double(mix[2 * k + 1]) * mix[2 * k + 1], count += 2;
    ASSERT_GT(count, static_cast<size_t>(mixRate)) << "less than half a second of music alone";
    const double musicDb = decibels(std::sqrt(sum / count) / 32768.0);
    double quietest = 0.0, loudest = -200.0;
    for (size_t i = 0; i < placements.size(); ++i) {
        if (placements[i].frames < bufferFrames) continue;  // cut off too soon to judge its level
        // The effect's own part of the mix: its waveform at the share found there.
        const std::vector<Sint16>& effect = soundOf(recording, recording.events[i].effect).samples;
        const double effectDb = decibels(placements[i].presence * soundingRms(effect, 0, placements[i].frames));
        quietest = std::min(quietest, effectDb), loudest = std::max(loudest, effectDb);
        EXPECT_NEAR(effectDb, musicDb, balanceRangeDb)
            << recording.events[i].effect << " of frame " << recording.events[i].frame
            << " against the music, in dBFS";
    }
    std::printf(
        "%s: %.1f s recorded, %zu effects placed, %zu clipped samples, music alone %.1f dBFS, "
        "effects over it %.1f to %.1f dBFS\n",
        game.script, mix.size() / 2.0 / mixRate, placements.size(), clipped, musicDb, quietest, loudest);
}

INSTANTIATE_TEST_SUITE_P(ScriptedGames, MixRecordingOf, ::testing::ValuesIn(scriptedGames),
                         [](const ::testing::TestParamInfo<ScriptedGame>& info) {
                             std::string name = info.param.script;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
}  // namespace
