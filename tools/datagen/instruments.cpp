/*
 * Renders single notes for the songs, one function per instrument, each returning a fresh buffer
 * scaled by velocity. The drums have fixed lengths and shape themselves with decay curves or a
 * swell, while most pitched voices take both length and level from an Envelope. In those,
 * oscillators feed a filter and the envelope then scales the result. Oscillators, filters and
 * noise are created anew for each call, so notes share no state and can be rendered in any order.
 */
#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace {
double timeOf(size_t i) { return static_cast<double>(i) / sampleRate; }

// Each drum hit gets its own noise, yet the same on every run.
std::uint64_t hitSeed(double velocity, double held) {
    // The seed follows from velocity and held alone: 0.9 and 0.5 give 903962 + 17 = 903979, and
    // hits that agree in both share their noise.
    return static_cast<std::uint64_t>(velocity * 1000003.0 + held * 7919.0) + 17;
}
}  // namespace

// Pitch and held time are left unnamed because the drum has its own pitch and length; they are
// there for the shared signature.
Samples kickDrum(double, double, double velocity) {
    Samples out(samplesFor(0.4));
    Oscillator body(Wave::Sine);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The pitch drops from about 156 Hz towards 46 Hz within a few hundredths of a second,
        // which makes the thump.
        const double hz = 46.0 + 110.0 * decayCurve(t, 0.03);
        const double amp = decayCurve(t, 0.16) * std::min(1.0, t / 0.001);
        // tanh flattens the sine, 1.6 becoming 0.92, and adds overtones. It comes before amp and
        // velocity, so a soft hit keeps the colour of a hard one.
        out[i] = static_cast<float>(std::tanh(1.6 * body.next(hz)) * amp * velocity);
    }
    // The 1 ms ramp already shapes the start, so only the cut-off tail needs a fade.
    fadeEdges(out, 0.0, 0.02);
    return out;
}

Samples snareDrum(double, double held, double velocity) {
    Samples out(samplesFor(0.28));
    Noise noise(hitSeed(velocity, held));
    Filter band(Filter::Type::BandPass, 0.8);
    Oscillator tone(Wave::Triangle);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double rattle = band.process(noise.next(), 2600.0) * decayCurve(t, 0.07) * 1.4;
        const double body = tone.next(185.0 + 40.0 * decayCurve(t, 0.01)) * decayCurve(t, 0.045) * 0.7;
        out[i] = static_cast<float>((rattle + body) * velocity * std::min(1.0, t / 0.001));
    }
    fadeEdges(out, 0.0, 0.02);
    return out;
}

Samples hiHat(double, double held, double velocity) {
    Samples out(samplesFor(0.09));
    // The offset keeps the hat's noise apart from that of a snare hit with the same velocity and
    // held time.
    Noise noise(hitSeed(velocity, held) + 3);
    Filter high(Filter::Type::HighPass, 0.9);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        out[i] = static_cast<float>(high.process(noise.next(), 7500.0) * decayCurve(t, 0.022) * velocity *
                                    std::min(1.0, t / 0.0005));
    }
    fadeEdges(out, 0.0, 0.01);
    return out;
}

Samples shaker(double, double held, double velocity) {
    Samples out(samplesFor(0.14));
    Noise noise(hitSeed(velocity, held) + 5);
    Filter band(Filter::Type::BandPass, 1.2);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The squared half sine rises from zero, peaks at 70 ms and returns to zero, so the shaker
        // has no struck onset and needs no edge fade.
        const double swell = std::sin(M_PI * std::min(1.0, t / 0.14));
        out[i] = static_cast<float>(band.process(noise.next(), 6000.0) * swell * swell * velocity);
    }
    return out;
}

Samples drivingBass(double hz, double held, double velocity) {
    const Envelope env{0.004, 0.12, 0.6, 0.04};
    Samples out(samplesFor(env.length(held)));
    Oscillator saw(Wave::Saw), sub(Wave::Square);
    Filter filter(Filter::Type::LowPass, 1.6);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double a = env.at(t, held);
        const double raw = 0.6 * saw.next(hz) + 0.4 * sub.next(hz * 0.5, 0.5);
        // Velocity opens the filter as well as raising the level. At 110 Hz the cutoff starts near
        // 220 + 1800 = 2020 Hz for velocity 1 and near 1480 for 0.7, then settles to 220.
        const double cutoff = hz * 2.0 + 1800.0 * decayCurve(t, 0.06) * velocity;
        out[i] = static_cast<float>(filter.process(raw, cutoff) * a * velocity);
    }
    return out;
}

Samples softBass(double hz, double held, double velocity) {
    const Envelope env{0.03, 0.3, 0.7, 0.25};
    Samples out(samplesFor(env.length(held)));
    Oscillator tri(Wave::Triangle), sine(Wave::Sine);
    Filter filter(Filter::Type::LowPass, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double raw = 0.5 * tri.next(hz) + 0.6 * sine.next(hz);
        out[i] = static_cast<float>(filter.process(raw, 700.0) * env.at(t, held) * velocity);
    }
    return out;
}

Samples pluck(double hz, double held, double velocity) {
    const Envelope env{0.002, 0.18, 0.0, 0.05};
    // The minimum of 0.2 s leaves room for the attack and decay, 0.182 s together. The envelope
    // call in the loop must use the same minimum, or buffer and envelope would disagree about when
    // the note ends.
    Samples out(samplesFor(env.length(std::max(held, 0.2))));
    Oscillator saw(Wave::Saw), saw2(Wave::Saw, 0.5);
    Filter filter(Filter::Type::LowPass, 2.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double raw = 0.5 * saw.next(hz) + 0.5 * saw2.next(hz * 1.006);
        const double cutoff = hz + 3500.0 * decayCurve(t, 0.05);
        out[i] = static_cast<float>(filter.process(raw, cutoff) * env.at(t, std::max(held, 0.2)) * velocity);
    }
    return out;
}

Samples squareLead(double hz, double held, double velocity) {
    const Envelope env{0.01, 0.2, 0.7, 0.12};
    Samples out(samplesFor(env.length(held)));
    // The two squares differ in starting phase, pulse width and, by half a per cent, in pitch, so
    // they beat slowly against each other.
    Oscillator a(Wave::Square), b(Wave::Square, 0.25);
    Filter filter(Filter::Type::LowPass, 1.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // Vibrato comes in only on held notes.
        const double vibrato =
            1.0 + 0.008 * std::sin(2.0 * M_PI * 5.8 * t) * std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
        const double raw = 0.5 * a.next(hz * vibrato, 0.42) + 0.5 * b.next(hz * vibrato * 1.005, 0.3);
        out[i] = static_cast<float>(filter.process(raw, 3200.0) * env.at(t, held) * velocity);
    }
    return out;
}

Samples flute(double hz, double held, double velocity) {
    const Envelope env{0.08, 0.2, 0.85, 0.3};
    Samples out(samplesFor(env.length(held)));
    Oscillator sine(Wave::Sine), tri(Wave::Triangle);
    // Seeding from the pitch gives a repeated note the same breath: 440 Hz always starts from
    // 44000.
    Noise breath(static_cast<std::uint64_t>(hz * 100.0));
    Filter breathFilter(Filter::Type::BandPass, 2.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double vibrato =
            1.0 + 0.006 * std::sin(2.0 * M_PI * 4.8 * t) * std::clamp((t - 0.3) / 0.4, 0.0, 1.0);
        const double raw = 0.75 * sine.next(hz * vibrato) + 0.25 * tri.next(hz * vibrato) +
                           0.06 * breathFilter.process(breath.next(), hz * 2.0);
        out[i] = static_cast<float>(raw * env.at(t, held) * velocity);
    }
    return out;
}

Samples warmPad(double hz, double held, double velocity) {
    // The long attack and release let one chord melt into the next when they follow without a gap.
    const Envelope env{0.6, 0.6, 0.8, 1.4};
    Samples out(samplesFor(env.length(held)));
    Oscillator saws[] = {Oscillator(Wave::Saw, 0.0), Oscillator(Wave::Saw, 0.33), Oscillator(Wave::Saw, 0.66)};
    // The outer saws sit just above and below the pitch; at 220 Hz the upper one beats about once
    // a second against the middle.
    const double detune[] = {1.0, 1.0045, 0.9957};
    Filter filter(Filter::Type::LowPass, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        double raw = 0.0;
        for (int k = 0; k < 3; ++k) raw += saws[k].next(hz * detune[k]) / 3.0;
        // The cutoff drifts between 500 and 1300 Hz. As t counts from the note's own start, the
        // tones of one chord brighten together.
        const double cutoff = 900.0 + 400.0 * std::sin(2.0 * M_PI * 0.15 * t);
        out[i] = static_cast<float>(filter.process(raw, cutoff) * env.at(t, held) * velocity);
    }
    return out;
}

Samples glassBell(double hz, double held, double velocity) {
    // A short note still rings for 1.6 s; a longer held time extends the buffer but not the decay.
    Samples out(samplesFor(std::max(held, 1.6)));
    // Each row holds frequency ratio, level and decay time in seconds.
    const double partials[][3] = {{1.0, 1.0, 0.9}, {2.0, 0.3, 0.5}, {2.76, 0.18, 0.3}, {5.4, 0.06, 0.12}};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        double v = 0.0;
        for (const auto& p : partials) v += p[1] * std::sin(2.0 * M_PI * hz * p[0] * t) * decayCurve(t, p[2]);
        out[i] = static_cast<float>(v * velocity * std::min(1.0, t / 0.003));
    }
    fadeEdges(out, 0.0, 0.05);
    return out;
}
