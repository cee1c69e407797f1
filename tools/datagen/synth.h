#pragma once
#include <vector>

#include "rng.h"

// The building blocks of every sound: oscillators, envelopes, noise and
// filters, all at the game's mixing rate.
inline constexpr int sampleRate = 22050;

using Samples = std::vector<float>;

int samplesFor(double seconds);
double noteHz(double midiNote);

enum class Wave { Sine, Triangle, Saw, Square };

// A band-limited oscillator (PolyBLEP edges) that can glide in pitch.
class Oscillator {
public:
    explicit Oscillator(Wave wave, double startPhase = 0.0) : wave(wave), phase(startPhase) {}
    double next(double hz, double pulseWidth = 0.5);

private:
    Wave wave;
    double phase;
};

// Attack, decay, sustain and release in seconds; `held` is how long the
// note is held before its release starts.
struct Envelope {
    double attack, decay, sustain, release;
    double at(double t, double held) const;
    double length(double held) const { return held + release; }
};

// Exponential fall from 1 towards 0 with the given time constant.
double decayCurve(double t, double seconds);

// A two-pole filter (the RBJ cookbook forms); cutoff may change every sample.
class Filter {
public:
    enum class Type { LowPass, HighPass, BandPass };
    Filter(Type type, double q) : type(type), q(q) {}
    double process(double x, double cutoffHz);

private:
    Type type;
    double q;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

class Noise {
public:
    explicit Noise(std::uint64_t seed) : rng(seed) {}
    double next() { return rng.signedUnit(); }

private:
    Rng rng;
};

// Adds `source` into `target` from sample `at` on, scaled by `gain`.
void mixInto(Samples& target, const Samples& source, int at, double gain = 1.0);

// Short fades at both ends so a sound starts and stops without a click.
void fadeEdges(Samples& samples, double fadeInSeconds, double fadeOutSeconds);

double peakOf(const Samples& samples);
void scaleTo(Samples& samples, double peak);
