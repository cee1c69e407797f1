/*
 * Synthesises the game's short sound effects sample by sample and hands them over named and
 * mastered. Each effect has its own function returning raw samples; bell and brass are voices that
 * extraHealth and excellentWork lay into one buffer at staggered starts. makeEffects sends each
 * result through finish, so the synthesis functions need not settle the final loudness.
 * Oscillators and filters carry state from one sample to the next, so their loops must run in time
 * order.
 */
#include "effects.h"

#include <cmath>

#include "assets/dataFileNames.h"
#include "mastering.h"

namespace {
// A struck bell: a few partials, the upper ones dying faster.
Samples bell(double hz, double seconds) {
    Samples out(samplesFor(seconds));
    // Each row holds frequency ratio, level and a factor on the decay time. With seconds at 0.9
    // the fundamental decays over 0.9 * 0.3 = 0.27 s, the third partial over 0.081 s.
    const double partials[][3] = {{1.0, 1.0, 1.0}, {2.0, 0.45, 0.55}, {3.01, 0.2, 0.3}, {4.2, 0.08, 0.2}};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double v = 0.0;
        for (const auto& p : partials)
            v += p[1] * std::sin(2.0 * M_PI * hz * p[0] * t) * decayCurve(t, seconds * 0.3 * p[2]);
        out[i] = static_cast<float>(v * std::min(1.0, t / 0.002));
    }
    return out;
}

// A brass-like tone: a saw whose filter opens with the attack, with a little vibrato.
Samples brass(double hz, double held, double release) {
    // The buffer length comes from the envelope, not from held alone, so the release has room to
    // ring out.
    const Envelope env{0.03, 0.12, 0.75, release};
    Samples out(samplesFor(env.length(held)));
    Oscillator saw(Wave::Saw), saw2(Wave::Saw, 0.3);
    Filter filter(Filter::Type::LowPass, 0.9);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // The vibrato deepens to 0.6 per cent over the first quarter second, so a short pickup
        // hardly wavers.
        const double vibrato = 1.0 + 0.006 * std::sin(2.0 * M_PI * 5.5 * t) * std::min(1.0, t / 0.25);
        const double a = env.at(t, held);
        const double raw = 0.5 * saw.next(hz * vibrato) + 0.5 * saw2.next(hz * vibrato * 1.004);
        // The envelope drives brightness as well as level: the cutoff is 1.5 times the pitch at
        // silence and 6.5 times at full level.
        out[i] = static_cast<float>(filter.process(raw, hz * (1.5 + 5.0 * a)) * a);
    }
    return out;
}

Samples extraHealth() {
    Samples out;
    const double notes[] = {72, 76, 79, 84, 88};
    // A rising major arpeggio: the bells start 75 ms apart and ring for 0.9 s, so they overlap,
    // the last one starting at 0.3 s.
    for (int i = 0; i < 5; ++i) mixInto(out, bell(noteHz(notes[i]), 0.9), samplesFor(0.075 * i), 0.55);
    return out;
}

Samples superShoot() {
    constexpr double seconds = 0.75;
    Samples out(samplesFor(seconds));
    Oscillator saw(Wave::Saw), square(Wave::Square);
    Filter filter(Filter::Type::LowPass, 2.5);
    const Envelope env{0.02, 0.1, 0.8, 0.2};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double progress = t / seconds;
        // The rate itself grows while it multiplies t, so the wobble speeds up from 8 Hz to about
        // 8 + 2 * 14 = 36 Hz at the end.
        const double wobble = 1.0 + 0.05 * std::sin(2.0 * M_PI * (8.0 + 14.0 * progress) * t);
        // The glide is exponential: 140 Hz at the start, 420 halfway and 1260 at the end, before
        // the wobble.
        const double hz = 140.0 * std::pow(9.0, progress) * wobble;
        // A stepped arpeggio over the glide: the "power" climbing in rungs.
        const double rung = std::floor(t / 0.05);
        // Each 50 ms rung adds five semitones and wraps at two octaves: 0, 5, 10, 15, 20, then 25
        // becomes 1. The last term slides the whole ladder up an octave meanwhile.
        const double arpHz = noteHz(60 + std::fmod(rung * 5.0, 24.0) + 12.0 * progress);
        const double raw = 0.6 * saw.next(hz) + 0.35 * square.next(arpHz, 0.25);
        // Counting the note as held until 0.55 s lets the 0.2 s release end with the buffer.
        out[i] = static_cast<float>(filter.process(raw, 300.0 + 5500.0 * progress) * env.at(t, seconds - 0.2));
    }
    return out;
}

Samples hyperspacePickUp() {
    constexpr double seconds = 1.1;
    Samples out(samplesFor(seconds));
    const double chord[] = {76, 83, 88, 92, 95};
    Noise noise(11);
    Filter sparkleFilter(Filter::Type::HighPass, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // As glide multiplies t inside the sine, the pitch climbs by more than glide itself: near
        // the end it is about 2 * (1 + ln 2) = 3.4 times the starting pitch.
        const double glide = std::pow(2.0, t / seconds);
        double v = 0.0;
        for (int k = 0; k < 5; ++k) {
            // Each voice swings between 0.2 and 1.0 at its own rate, 13 to 29 Hz, and from its own
            // phase, so the chord shimmers instead of pulsing as one.
            const double tremolo = 0.6 + 0.4 * std::sin(2.0 * M_PI * (13.0 + 4.0 * k) * t + k);
            v += std::sin(2.0 * M_PI * noteHz(chord[k]) * glide * t) * tremolo / 5.0;
        }
        const double sparkle =
            sparkleFilter.process(noise.next(), 5000.0) * (0.5 + 0.5 * std::sin(2.0 * M_PI * 23.0 * t)) * 0.5;
        const double env = std::min(1.0, t / 0.05) * decayCurve(t, 0.45);
        out[i] = static_cast<float>((v + sparkle) * env);
    }
    return out;
}

Samples excellentWork() {
    Samples out;
    // Three quick pickups and a held major chord.
    const double pickup = noteHz(67);
    for (int i = 0; i < 3; ++i) mixInto(out, brass(pickup, 0.09, 0.05), samplesFor(0.13 * i), 0.5);
    mixInto(out, brass(noteHz(72), 0.25, 0.08), samplesFor(0.39), 0.5);
    // Four voices sound together here, so each is mixed at 0.3 rather than the 0.5 of the single
    // notes.
    for (double note : {72.0, 76.0, 79.0, 84.0})
        mixInto(out, brass(noteHz(note), 0.8, 0.45), samplesFor(0.72), 0.3);
    return out;
}

Samples gameOver() {
    Samples out;
    const double notes[] = {67, 66, 65, 64};
    const double held[] = {0.26, 0.26, 0.26, 1.0};
    double start = 0.0;
    for (int n = 0; n < 4; ++n) {
        const Envelope env{0.02, 0.1, 0.8, n == 3 ? 0.5 : 0.06};
        Samples note(samplesFor(env.length(held[n])));
        Oscillator tri(Wave::Triangle), square(Wave::Square);
        Filter filter(Filter::Type::LowPass, 0.8);
        for (size_t i = 0; i < note.size(); ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // The sag is one semitone per second, so it reaches a semitone by the end of the held
            // second.
            const double sag = n == 3 ? std::pow(2.0, -1.0 * t / 12.0) : 1.0;  // the last note slumps
            const double vibrato =
                1.0 + (n == 3 ? 0.012 * std::min(1.0, t) : 0.0) * std::sin(2.0 * M_PI * 5.0 * t);
            const double hz = noteHz(notes[n]) * sag * vibrato;
            const double raw = 0.6 * tri.next(hz) + 0.25 * square.next(hz, 0.35);
            const double closing = n == 3 ? 2200.0 * decayCurve(t, 0.5) + 300.0 : 2200.0;
            note[i] = static_cast<float>(filter.process(raw, closing) * env.at(t, held[n]));
        }
        mixInto(out, note, samplesFor(start));
        // The step is shorter than the 0.06 s release, so each of the first three notes runs into
        // the next. The notes start at 0, 0.30, 0.60 and 0.90 s.
        start += held[n] + 0.04;
    }
    return out;
}

Samples hyperJump() {
    constexpr double seconds = 0.8;
    Samples out(samplesFor(seconds));
    Noise noise(23);
    // The band's centre climbs from 300 Hz to 300 * 14 = 4200 at p = 0.35, where the falling
    // branch takes over from the same 4200, so there is no jump. It ends at 210 Hz.
    Filter band(Filter::Type::BandPass, 3.0);
    Oscillator sine(Wave::Sine);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double p = t / seconds;
        // The whoosh rises to a peak a third of the way in and falls away.
        const double centre =
            p < 0.35 ? 300.0 * std::pow(14.0, p / 0.35) : 4200.0 * std::pow(0.05, (p - 0.35) / 0.65);
        // The power moves the crest of the sine to p = 0.37, close to the top of the sweep, and
        // leaves silence at both ends.
        const double swell = std::sin(M_PI * std::pow(p, 0.7));
        const double whoosh = band.process(noise.next(), centre) * 2.2;
        const double tone = sine.next(1400.0 * std::pow(0.06, p)) * 0.35;
        out[i] = static_cast<float>((whoosh + tone) * swell);
    }
    return out;
}

Samples shot() {
    constexpr double seconds = 0.16;
    Samples out(samplesFor(seconds));
    Oscillator square(Wave::Square), saw(Wave::Saw);
    Noise noise(5);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double hz = 1700.0 * std::pow(0.12, t / 0.14);
        const double zap = 0.6 * square.next(hz, 0.3) + 0.3 * saw.next(hz * 1.5);
        // The noise dies within a few milliseconds against the zap's 50 ms, so it only marks the
        // onset.
        const double crack = noise.next() * decayCurve(t, 0.006) * 0.5;
        out[i] = static_cast<float>((zap * decayCurve(t, 0.05)) + crack);
    }
    return out;
}

Samples tock() {
    constexpr double seconds = 0.07;
    Samples out(samplesFor(seconds));
    Noise noise(7);
    Filter band(Filter::Type::BandPass, 4.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double body =
            (std::sin(2.0 * M_PI * 880.0 * t) + 0.5 * std::sin(2.0 * M_PI * 1410.0 * t)) * decayCurve(t, 0.012);
        const double tick = band.process(noise.next(), 2400.0) * decayCurve(t, 0.004) * 2.0;
        out[i] = static_cast<float>(body + tick);
    }
    return out;
}

Effect finish(const char* name, Samples samples, double fadeIn) {
    // The fade has to precede mastering, which sets the gain from the measured loudness and peak.
    fadeEdges(samples, fadeIn, 0.012);
    masterEffect(samples);
    return {name, std::move(samples)};
}
}  // namespace

std::vector<Effect> makeEffects() {
    std::vector<Effect> effects;
    effects.push_back(finish(extraHealthSoundFile, extraHealth(), 0.002));
    effects.push_back(finish(superShootSoundFile, superShoot(), 0.003));
    effects.push_back(finish(hyperspaceSoundFile, hyperspacePickUp(), 0.003));
    effects.push_back(finish(excellentWorkSoundFile, excellentWork(), 0.003));
    effects.push_back(finish(gameOverSoundFile, gameOver(), 0.003));
    effects.push_back(finish(hyperSoundFile, hyperJump(), 0.003));
    // The two percussive effects get the shortest fade-ins, which keeps their onsets sharp.
    effects.push_back(finish(shotSoundFile, shot(), 0.001));
    effects.push_back(finish(tockSoundFile, tock(), 0.0005));
    return effects;
}
