/*
 * Paints both kinds of shot as a disc with a radial gradient, differing only in their two colours.
 * The frame arguments are ignored, so every frame of a shot looks the same.
 */
#include "spriteArt.h"

namespace {
constexpr Rgb playerShotEdge{0.35, 0.95, 1.00};
constexpr Rgb playerShotCore{0.92, 1.00, 1.00};
constexpr Rgb alienShotEdge{1.00, 0.22, 0.45};
constexpr Rgb alienShotCore{1.00, 0.80, 0.55};

// A hot dot: a white-ish core fading to its colour at the rim, a pixel clear
// of the frame's edge.
void drawShot(const Canvas& canvas, Rgb edge, Rgb core) {
    cairo_t* cr = canvas.cr();
    const double cx = canvas.width() / 2.0;
    const double cy = canvas.height() / 2.0;
    const double radius = canvas.width() / 2.0 - 1.0;
    cairo_pattern_t* light = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(light, 0.0, core.r, core.g, core.b);
    // Two equal stops keep the core flat out to 45% of the radius. The edge colour is reached at
    // 80% and falls to half brightness at the rim.
    cairo_pattern_add_color_stop_rgb(light, 0.45, core.r, core.g, core.b);
    cairo_pattern_add_color_stop_rgb(light, 0.8, edge.r, edge.g, edge.b);
    cairo_pattern_add_color_stop_rgb(light, 1.0, edge.r * 0.5, edge.g * 0.5, edge.b * 0.5);
    cairo_set_source(cr, light);
    circlePath(cr, cx, cy, radius);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this one can be released.
    cairo_pattern_destroy(light);
}
}  // namespace

void drawPlayerBullet(const Canvas& canvas, int, int) { drawShot(canvas, playerShotEdge, playerShotCore); }

void drawAlienBullet(const Canvas& canvas, int, int) { drawShot(canvas, alienShotEdge, alienShotCore); }
