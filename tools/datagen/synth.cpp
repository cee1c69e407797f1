/*
 * Generates and shapes sound one sample at a time, then works on whole buffers. Oscillators and
 * filters carry state from call to call, so each voice needs its own and must be stepped in order.
 * Envelopes depend only on the time passed in.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {
// Smooths the jump of a saw or square edge; `t` is the phase, `dt` the step.
double polyBlep(double t, double dt) {
    // Just after the jump the correction climbs from -1 to 0: with dt 0.1, t 0.05 gives -0.25.
    // Just before the wrap it climbs from 0 to 1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

int samplesFor(double seconds) { return static_cast<int>(std::lround(seconds * sampleRate)); }

double noteHz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

double Oscillator::next(double hz, double pulseWidth) {
    // The cap of half a cycle per sample means one subtraction is enough to wrap the phase.
    const double dt = std::min(hz / sampleRate, 0.5);
    double value = 0.0;
    switch (wave) {
        case Wave::Sine:
            value = std::sin(2.0 * M_PI * phase);
            break;
        case Wave::Triangle:
            value = 1.0 - 4.0 * std::fabs(phase - 0.5);
            break;
        case Wave::Saw:
            value = 2.0 * phase - 1.0 - polyBlep(phase, dt);
            break;
        case Wave::Square: {
            value = phase < pulseWidth ? 1.0 : -1.0;
            value += polyBlep(phase, dt);
            // Shifts the phase so that the falling edge sits at 0: with width 0.25, phase 0.30
            // becomes 0.05.
            value -= polyBlep(std::fmod(phase + 1.0 - pulseWidth, 1.0), dt);
            break;
        }
    }
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return value;
}

double Envelope::at(double t, double held) const {
    auto beforeRelease = [this](double time) {
        if (time < attack) return time / attack;
        if (time < attack + decay) return 1.0 - (1.0 - sustain) * (time - attack) / decay;
        return sustain;
    };
    if (t < 0.0) return 0.0;
    if (t < held) return beforeRelease(t);
    // Release starts from the level actually reached: a 0.1 s attack held for 0.05 s fades from
    // 0.5.
    const double level = beforeRelease(held);
    const double r = t - held;
    return r >= release ? 0.0 : level * (1.0 - r / release);
}

double decayCurve(double t, double seconds) { return std::exp(-t / seconds); }

double Filter::process(double x, double cutoffHz) {
    // Coefficients are worked out anew on each call, so the cutoff can move freely; the upper
    // limit, 9922.5 Hz, stays below half the sampling rate.
    const double f = std::clamp(cutoffHz, 20.0, sampleRate * 0.45);
    const double w = 2.0 * M_PI * f / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    double b0, b1, b2;
    switch (type) {
        case Type::LowPass:
            b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
            break;
        case Type::HighPass:
            b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0;
            break;
        default:
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            break;
    }
    const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
    const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1, x1 = x;
    y2 = y1, y1 = y;
    return y;
}

void mixInto(Samples& target, const Samples& source, int at, double gain) {
    // Grows the target with silence when the source runs past its end; `at` must not be negative.
    if (target.size() < source.size() + at) target.resize(source.size() + at, 0.0f);
    for (size_t i = 0; i < source.size(); ++i) target[at + i] += static_cast<float>(source[i] * gain);
}

void fadeEdges(Samples& samples, double fadeInSeconds, double fadeOutSeconds) {
    const int n = static_cast<int>(samples.size());
    const int in = std::min(n, samplesFor(fadeInSeconds));
    const int out = std::min(n, samplesFor(fadeOutSeconds));
    // The first and last samples become 0. In a sound shorter than both fades together, the fades
    // overlap and multiply.
    for (int i = 0; i < in; ++i) samples[i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / in));
    for (int i = 0; i < out; ++i) samples[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / out));
}

double peakOf(const Samples& samples) {
    double peak = 0.0;
    for (float s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

void scaleTo(Samples& samples, double peak) {
    const double current = peakOf(samples);
    // Silence has no peak to scale by and is left as it is.
    if (current <= 0.0) return;
    const float gain = static_cast<float>(peak / current);
    for (float& s : samples) s *= gain;
}
