#pragma once
#include <cstdint>

// A small generator of our own: std distributions differ between library
// versions, and the data must come out byte for byte the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}

    std::uint32_t next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

    // Uniform in [0, 1).
    double unit() { return next() / 4294967296.0; }

    double range(double low, double high) { return low + (high - low) * unit(); }

    // Uniform in [-1, 1).
    double signedUnit() { return 2.0 * unit() - 1.0; }

private:
    std::uint64_t state;
};
