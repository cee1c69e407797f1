/*
 * Turns vector shapes into pixels. A shape is either drawn straight onto a canvas or, for a glow,
 * drawn into a separate mask whose lit part is cut out, blurred, coloured and added back onto the
 * canvas. Code that touches pixel memory directly flushes the surface before reading and marks it
 * dirty after writing, since cairo may otherwise work from stale contents. Keying works on
 * finished pixels, so it belongs after the drawing on a canvas and before that canvas is saved.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Below this the glow is invisible on the night sky but would still hide stars.
constexpr int darkestVisibleLevel = 10;
// addGlow also uses this to size the blur's margin, because each pass carries light one box radius
// further out.
constexpr int blurPasses = 3;

// Three box passes come close to a Gaussian of the given radius.
void boxBlur(std::vector<float>& values, int width, int height, int radius) {
    std::vector<float> scratch(values.size());
    // A radius of 2 averages 5 samples, so each one weighs 0.2.
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> float& {
                return horizontal ? values[line * width + i] : values[i * width + line];
            };
            // Samples beyond the ends count as zero but the divisor stays the full window, so
            // light fades out at the edges. The window is summed afresh for each sample, so the
            // time taken grows with the radius.
            for (int i = 0; i < length; ++i) {
                float sum = 0.0f;
                for (int d = -radius; d <= radius; ++d) {
                    const int j = i + d;
                    if (j >= 0 && j < length) sum += at(j);
                }
                const int index = horizontal ? line * width + i : i * width + line;
                scratch[index] = sum * norm;
            }
        }
        // Results go to scratch because later samples on the line still need the unblurred
        // neighbours. The swap makes this pass's output the next one's input.
        values.swap(scratch);
    };
    for (int i = 0; i < blurPasses; ++i) {
        pass(true);
        pass(false);
    }
}
// A rectangle in mask pixels; a width of 0 means that nothing is lit.
struct Region {
    int x, y, width, height;
};

// The part of the mask that holds any light, grown by `margin` for the blur.
Region litRegion(cairo_surface_t* mask, int margin) {
    const int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // The bounds start inside out, so the first lit pixel sets all four, and right stays -1 if
    // there is none.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (data[y * stride + x] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return {0, 0, 0, 0};
    // The margin is clipped to the mask: with left at 5 and a margin of 12, the region starts at
    // 0.
    left = std::max(0, left - margin), top = std::max(0, top - margin);
    right = std::min(width - 1, right + margin), bottom = std::min(height - 1, bottom + margin);
    // Right and bottom are inclusive, hence the + 1: columns 10 to 12 are 3 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

// Copies the region as values from 0 to 1, with rows packed at region.width and no stride padding,
// which is the layout boxBlur and haloSurface index by.
std::vector<float> maskValues(cairo_surface_t* mask, const Region& region) {
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::vector<float> values(static_cast<size_t>(region.width) * region.height);
    for (int y = 0; y < region.height; ++y)
        for (int x = 0; x < region.width; ++x)
            values[y * region.width + x] = data[(region.y + y) * stride + region.x + x] / 255.0f;
    return values;
}

// The caller owns the returned surface and must destroy it. A strength above 1 is allowed and
// makes the bright core saturate.
cairo_surface_t* haloSurface(const std::vector<float>& light, const Region& region, Rgb colour, double strength) {
    cairo_surface_t* halo = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, region.width, region.height);
    cairo_surface_flush(halo);
    unsigned char* data = cairo_image_surface_get_data(halo);
    const int stride = cairo_image_surface_get_stride(halo);
    // Clamping comes before the conversion so that an over-bright value cannot spill into the bits
    // of the next channel.
    auto channel = [](double value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    for (int y = 0; y < region.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < region.width; ++x) {
            const double a = light[y * region.width + x] * strength;
            // Premultiplied: the colour never exceeds the alpha it comes with.
            row[x] = (channel(a * colour.r) << 16) | (channel(a * colour.g) << 8) | channel(a * colour.b) |
                     (channel(std::min(1.0, a)) << 24);
        }
    }
    cairo_surface_mark_dirty(halo);
    return halo;
}
}  // namespace

// The context is created from image, so image must stay declared before context in the class.
Canvas::Canvas(int width, int height, cairo_format_t format)
    : w(width), h(height), image(cairo_image_surface_create(format, width, height)), context(cairo_create(image)) {
    // SOURCE replaces colour and alpha outright, so an ARGB32 canvas starts transparent and an
    // RGB24 one black. OVER is then put back for normal blending.
    cairo_set_source_rgba(context, 0, 0, 0, format == CAIRO_FORMAT_RGB24 ? 1 : 0);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(context);
    cairo_set_operator(context, CAIRO_OPERATOR_OVER);
}

Canvas::~Canvas() {
    cairo_destroy(context);
    cairo_surface_destroy(image);
}

// Line width, font or transform set by the shape are undone by the restore. The path is not part
// of cairo's saved state, so a shape has to use it up by filling or stroking.
void drawShape(const Canvas& canvas, const Shape& shape, Rgb colour, double alpha) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
    shape(cr);
    cairo_restore(cr);
}

void addGlow(const Canvas& canvas, const Shape& shape, Rgb colour, double radius, double strength) {
    cairo_matrix_t matrix;
    cairo_get_matrix(canvas.cr(), &matrix);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, canvas.width(), canvas.height());
    cairo_t* maskCr = cairo_create(mask);
    // With the canvas's transform the mask lines up with the canvas pixel for pixel.
    cairo_set_matrix(maskCr, &matrix);
    cairo_set_source_rgba(maskCr, 1, 1, 1, 1);
    shape(maskCr);
    cairo_destroy(maskCr);
    cairo_surface_flush(mask);

    // The halo grows with the drawing when it is drawn scaled up.
    const double spread = radius * std::sqrt(std::fabs(matrix.xx * matrix.yy - matrix.xy * matrix.yx));
    // The root of the determinant is the mean scale, and rotation leaves it alone. At scale 2.4 a
    // radius of 2.5 spreads 6 pixels, and 6 / 1.7 rounds to a box radius of 4. The minimum of 1
    // keeps small glows from losing their blur.
    const int boxRadius = std::max(1, static_cast<int>(std::lround(spread / 1.7)));
    const Region region = litRegion(mask, blurPasses * boxRadius);
    if (region.width > 0) {
        std::vector<float> light = maskValues(mask, region);
        boxBlur(light, region.width, region.height, boxRadius);
        cairo_surface_t* halo = haloSurface(light, region, colour, strength);
        cairo_t* cr = canvas.cr();
        cairo_save(cr);
        // The region is already in device pixels, so the canvas's transform must not be applied a
        // second time.
        cairo_identity_matrix(cr);
        // Adding light brightens what is there, so overlapping glows build up instead of covering
        // each other.
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_source_surface(cr, halo, region.x, region.y);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(halo);
    }
    cairo_surface_destroy(mask);
}

// Flood-fills the background inward from the border, then rewrites each pixel as background,
// lifted dark or opaque colour. It reads pixels as 32-bit words, so the canvas must be RGB24 or
// ARGB32.
void keyOutDarkPixels(const Canvas& canvas) {
    cairo_surface_flush(canvas.surface());
    unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    const int width = canvas.width(), height = canvas.height();
    auto pixel = [&](int x, int y) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(data + y * stride)[x];
    };
    // The brightest channel decides: (9, 9, 9) is dark, while (0, 0, 10) is not.
    auto isDark = [&](int x, int y) {
        const std::uint32_t p = pixel(x, y);
        return std::max({(p >> 16) & 255u, (p >> 8) & 255u, p & 255u}) < darkestVisibleLevel;
    };
    // Only darkness that reaches the border is background; dark pixels walled
    // in by the sprite are lifted just above black so they are not holes.
    std::vector<bool> background(static_cast<size_t>(width) * height, false);
    std::vector<int> todo;
    // Marking a pixel before it is pushed means it enters the list at most once, so the fill ends.
    auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height || background[y * width + x] || !isDark(x, y)) return;
        background[y * width + x] = true;
        todo.push_back(y * width + x);
    };
    // Corners are offered twice; the background check drops the second try.
    for (int x = 0; x < width; ++x) reach(x, 0), reach(x, height - 1);
    for (int y = 0; y < height; ++y) reach(0, y), reach(width - 1, y);
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        const int x = i % width, y = i / width;
        // Only the four direct neighbours are followed, so a diagonal line of bright pixels still
        // holds the background out.
        reach(x + 1, y), reach(x - 1, y), reach(x, y + 1), reach(x, y - 1);
    }
    // Its brightest channel is 12, which isDark no longer counts as dark. Raising
    // darkestVisibleLevel above 12 would break that.
    constexpr std::uint32_t liftedDark = 0xFF0A0A0Cu;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Background is tested first because those pixels are dark as well and would otherwise
            // be lifted.
            std::uint32_t& p = pixel(x, y);
            if (background[y * width + x])
                p = 0xFF000000u;
            else if (isDark(x, y))
                p = liftedDark;
            else
                p |= 0xFF000000u;
        }
    cairo_surface_mark_dirty(canvas.surface());
}

void savePng(const Canvas& canvas, const std::string& path) {
    cairo_surface_flush(canvas.surface());
    const cairo_status_t status = cairo_surface_write_to_png(canvas.surface(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        std::exit(1);
    }
}

// Reads 2 * points doubles as x, y pairs and needs at least one point.
void polygonPath(cairo_t* cr, const double* xy, int points) {
    cairo_move_to(cr, xy[0], xy[1]);
    for (int i = 1; i < points; ++i) cairo_line_to(cr, xy[2 * i], xy[2 * i + 1]);
    cairo_close_path(cr);
}

// Starting a new sub-path keeps cairo from drawing a line from the previous point to the arc, so
// several circles can share one path.
void circlePath(cairo_t* cr, double x, double y, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

// t is not clamped: 0 gives a, 1 gives b, and 0.25 between reds of 0.06 and 0.30 gives 0.12.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb scaled(Rgb colour, double factor) { return {colour.r * factor, colour.g * factor, colour.b * factor}; }
