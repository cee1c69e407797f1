/*
 * Builds the sky as floating-point light in an Image the size of the canvas, then packs it into
 * the canvas's pixels. The backdrop assigns every pixel, so it has to run before the stars, which
 * add their light on top. Sums may pass 1.0 on the way, since clamping waits until the final copy.
 * Seeds are fixed, so the same canvas size draws the same stars and clouds.
 */
#include "sky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rng.h"

namespace {
// The stars use this seed itself and the two noise fields use it plus 1 and plus 2, so extra draws
// in one never shift the others.
constexpr std::uint64_t skySeed = 0x5155415256455801ull;
constexpr int dimStars = 1100;
constexpr int mediumStars = 170;
constexpr int brightStars = 14;
// Applied to each channel in copyToCanvas: 0.78 * 255 rounds to 199, the highest byte written.
constexpr double brightestLevel = 0.78;  // the hottest star core, of 1.0
constexpr Rgb skyTop{0.030, 0.035, 0.095};
constexpr Rgb skyBottom{0.008, 0.010, 0.035};
constexpr Rgb nebulaViolet{0.30, 0.10, 0.38};
constexpr Rgb nebulaTeal{0.05, 0.22, 0.30};
constexpr double nebulaStrength = 0.22;

struct Image {
    int width, height;
    std::vector<Rgb> pixels;
    // No bounds check here: callers stay inside the image or go through addLight.
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Value noise on a lattice of random values, smoothly interpolated.
class ValueNoise {
public:
    explicit ValueNoise(std::uint64_t seed) {
        Rng rng(seed);
        for (double& v : lattice) v = rng.unit();
    }
    // Blends the four lattice values round the point, first along x, then along y. floor, unlike a
    // plain cast, also picks the lower cell for negative coordinates.
    double at(double x, double y) const {
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = smooth(x - x0);
        const double fy = smooth(y - y0);
        const double top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * fx;
        const double bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    }
    // Adds ever finer, weaker layers and divides by the summed weights, so the result keeps the
    // range of at(). Three octaves weigh 0.5, 0.25 and 0.125, total 0.875. Needs at least one
    // octave. The offsets keep the layers from all lining up at the origin.
    double fractal(double x, double y, int octaves) const {
        double sum = 0.0, amplitude = 0.5, total = 0.0;
        for (int i = 0; i < octaves; ++i) {
            sum += amplitude * at(x, y);
            total += amplitude;
            x = x * 2.03 + 17.1;
            y = y * 2.03 + 5.7;
            amplitude *= 0.5;
        }
        return sum / total;
    }

private:
    static constexpr int size = 64;
    double lattice[size * size];
    static double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
    // The mask wraps coordinates, so 64 reads column 0 and -1 reads column 63. It works only while
    // size is a power of two.
    double value(int x, int y) const { return lattice[((y & (size - 1)) * size) + (x & (size - 1))]; }
};

void paintBackdrop(Image& image) {
    const ValueNoise shape(skySeed + 1);
    const ValueNoise tint(skySeed + 2);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double t = (0.75 * y / image.height) + (0.25 * x / image.width);
            Rgb colour = mix(skyTop, skyBottom, t);
            // Wispy clouds: only the upper range of the noise shows, squared for soft edges.
            const double n = shape.fractal(x / 150.0, y / 120.0, 6);
            // Noise up to 0.44 shows nothing and 0.74 or more shows in full; 0.59 gives 0.5, which
            // the power lowers to about 0.31. Clamping comes first because a negative base with a
            // fractional exponent gives NaN.
            const double cloud = std::pow(std::clamp((n - 0.44) / 0.3, 0.0, 1.0), 1.7);
            const Rgb hue = mix(nebulaViolet, nebulaTeal,
                                std::clamp(tint.fractal(x / 260.0, y / 260.0, 3) * 1.8 - 0.4, 0.0, 1.0));
            colour.r += hue.r * cloud * nebulaStrength * 2.0;
            colour.g += hue.g * cloud * nebulaStrength * 2.0;
            colour.b += hue.b * cloud * nebulaStrength * 2.0;
            image.at(x, y) = colour;
        }
    }
}

// Takes exactly one draw whichever tint comes out, so the choice never shifts the stars that
// follow.
Rgb starTint(Rng& rng) {
    const double warmth = rng.unit();
    if (warmth < 0.55) return {0.80, 0.88, 1.00};
    if (warmth < 0.85) return {1.00, 1.00, 0.95};
    return {1.00, 0.85, 0.65};
}

// Drops pixels outside the image, which lets splatStar run over the edges unchecked.
void addLight(Image& image, int x, int y, Rgb colour, double amount) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    Rgb& p = image.at(x, y);
    p.r += colour.r * amount;
    p.g += colour.g * amount;
    p.b += colour.b * amount;
}

// A star as a small Gaussian spot, optionally with faint spikes.
void splatStar(Image& image, double cx, double cy, double radius, double brightness, Rgb tint, bool spikes) {
    // Three radii out the spot has fallen to about 1 percent. A dim star of radius 0.45 reaches 2
    // pixels, a spiked one of radius 0.9 reaches 3 + 8 = 11.
    const int reach = static_cast<int>(std::ceil(radius * 3.0)) + (spikes ? 8 : 0);
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            double amount = brightness * std::exp(-(dx * dx + dy * dy) / (2.0 * radius * radius));
            if (spikes) {
                // Two crossed arms, each fading slowly along its length and sharply across it: one
                // pixel off the axis leaves about 4 percent.
                const double along = std::exp(-std::fabs(dx) / 2.5) * std::exp(-(dy * dy) / 0.3) +
                                     std::exp(-std::fabs(dy) / 2.5) * std::exp(-(dx * dx) / 0.3);
                amount += brightness * 0.35 * along;
            }
            addLight(image, x, y, tint, amount);
        }
    }
}

// Each draw has a statement of its own: compilers order the arguments of one
// call differently, and the sky must not depend on which one built it.
void scatterStars(Image& image) {
    // One stream feeds all three loops in turn, so a changed count or an added draw moves every
    // later star.
    Rng rng(skySeed);
    for (int i = 0; i < dimStars; ++i) {
        const double x = rng.range(0, image.width), y = rng.range(0, image.height);
        const double brightness = rng.range(0.10, 0.38);
        splatStar(image, x, y, 0.45, brightness, starTint(rng), false);
    }
    for (int i = 0; i < mediumStars; ++i) {
        const double x = rng.range(0, image.width), y = rng.range(0, image.height);
        const double radius = rng.range(0.6, 0.9);
        const double brightness = rng.range(0.30, 0.60);
        splatStar(image, x, y, radius, brightness, starTint(rng), false);
    }
    for (int i = 0; i < brightStars; ++i) {
        // The margins need an image wider than 20 and taller than 80 pixels. Spikes reach up to 12
        // pixels, so they may still cross the left and right edges, where addLight cuts them.
        const double x = rng.range(10, image.width - 10), y = rng.range(40, image.height - 40);
        const double radius = rng.range(0.9, 1.3);
        const double brightness = rng.range(0.55, 0.70);
        splatStar(image, x, y, radius, brightness, starTint(rng), true);
    }
}

void copyToCanvas(const Image& image, const Canvas& canvas) {
    // Cairo must finish its pending drawing before the pixels are written directly, and be told
    // afterwards that they changed.
    cairo_surface_flush(canvas.surface());
    unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    auto level = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, brightestLevel) * 255.0));
    };
    for (int y = 0; y < image.height; ++y) {
        // The stride counts bytes and may exceed four per pixel times the width, so each row is
        // found from the byte pointer.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.pixels[static_cast<size_t>(y) * image.width + x];
            row[x] = 0xFF000000u | (level(p.r) << 16) | (level(p.g) << 8) | level(p.b);
        }
    }
    cairo_surface_mark_dirty(canvas.surface());
}
}  // namespace

void drawSky(const Canvas& canvas) {
    Image image{canvas.width(), canvas.height(),
                std::vector<Rgb>(static_cast<size_t>(canvas.width()) * canvas.height())};
    paintBackdrop(image);
    scatterStars(image);
    copyToCanvas(image, canvas);
}
