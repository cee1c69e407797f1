/*
 * Draws the ship, with or without its flame, as rotated sprite frames or at whatever transform the
 * caller has set. The frame functions save the context, move the origin to the canvas centre, turn
 * it to the frame's angle and then draw the look around that origin. The look is built from back
 * to front, so flame, hull, spine, outlines, cockpit and lights each cover what came before.
 */
#include <cmath>

#include "spriteArt.h"

namespace {
constexpr Rgb hullFill{0.06, 0.13, 0.28};
constexpr Rgb hullLine{0.30, 0.88, 1.00};
constexpr Rgb hullCore{0.80, 0.98, 1.00};
constexpr Rgb cockpitGlass{0.95, 1.00, 1.00};
constexpr Rgb navLight{1.00, 0.55, 0.20};
constexpr Rgb flameOuter{1.00, 0.42, 0.10};
constexpr Rgb flameInner{1.00, 0.92, 0.55};

// The hull points right with its centre on the canvas centre: a long nose,
// swept wings and a notched tail, so the facing reads at a glance.
constexpr double hull[] = {16.0, 0.0, 6.0,   -3.0, 0.0,  -4.2, -6.5, -10.5, -9.5, -10.5, -6.5, -4.0, -10.0, -3.5,
                           -7.5, 0.0, -10.0, 3.5,  -6.5, 4.0,  -9.5, 10.5,  -6.5, 10.5,  0.0,  4.2,  6.0,   3.0};
// Must stay half the count of numbers in hull, since polygonPath reads that many pairs.
constexpr int hullPoints = 14;

// Only lays the path; the caller decides whether to fill or stroke it.
void hullShape(cairo_t* cr) { polygonPath(cr, hull, hullPoints); }

// The flame's tip and glow stop a pixel short of the frame's edge.
void drawFlame(const Canvas& canvas) {
    // The flame starts at x -8.5, inside the tail, so the hull drawn later covers its root.
    auto outer = [](cairo_t* cr) {
        cairo_move_to(cr, -8.5, -2.8);
        cairo_curve_to(cr, -12.0, -3.0, -15.5, -1.2, -18.5, 0.0);
        cairo_curve_to(cr, -15.5, 1.2, -12.0, 3.0, -8.5, 2.8);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    auto inner = [](cairo_t* cr) {
        cairo_move_to(cr, -8.5, -1.4);
        cairo_curve_to(cr, -10.5, -1.5, -12.5, -0.6, -14.5, 0.0);
        cairo_curve_to(cr, -12.5, 0.6, -10.5, 1.5, -8.5, 1.4);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    // Only the outer flame casts a halo; the inner one is a plain bright core on top.
    addGlow(canvas, outer, flameOuter, 1.0, 0.8);
    drawShape(canvas, outer, flameOuter, 0.9);
    drawShape(canvas, inner, flameInner);
}

void drawShip(const Canvas& canvas, int frame, bool thrusting) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    // This changes the context's transform, so it needs the save and restore around it, or the
    // turns would add up.
    faceAlong(cr, canvas, frame * degreesPerFrame);
    drawShipLook(canvas, thrusting);
    cairo_restore(cr);
}
}  // namespace

void drawShipLook(const Canvas& canvas, bool thrusting) {
    if (thrusting) drawFlame(canvas);

    // Glow and line share this shape, so the halo follows the stroke exactly.
    auto outline = [](cairo_t* c) {
        hullShape(c);
        cairo_set_line_width(c, 1.6);
        cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(c);
    };
    addGlow(canvas, outline, hullLine, 2.5, 1.4);
    // clang-format off
    drawShape(canvas, [](cairo_t* c) { hullShape(c); cairo_fill(c); }, hullFill);
    // A lighter spine down the hull gives it some body.
    drawShape(canvas, [](cairo_t* c) {
        // Five points inside the hull, filled a quarter of the way from hullFill to hullLine.
        const double spine[] = {13.0, 0.0, 0.0, -2.6, -6.5, -1.6, -6.5, 1.6, 0.0, 2.6};
        polygonPath(c, spine, 5);
        cairo_fill(c);
    }, mix(hullFill, hullLine, 0.25));
    drawShape(canvas, outline, hullLine);
    // A 0.6 line centred on the 1.6 one leaves 0.5 of hullLine showing on each side, like a lit
    // tube.
    drawShape(canvas, [](cairo_t* c) {
        hullShape(c);
        cairo_set_line_width(c, 0.6);
        cairo_stroke(c);
    }, hullCore, 0.8);
    // clang-format on

    auto cockpit = [](cairo_t* c) {
        // The unit circle becomes an ellipse from x 2.4 to 9.6. Restoring before the fill keeps
        // the path, because cairo has already transformed its points.
        cairo_save(c);
        cairo_translate(c, 6.0, 0.0);
        cairo_scale(c, 3.6, 1.6);
        circlePath(c, 0, 0, 1.0);
        cairo_restore(c);
        cairo_fill(c);
    };
    addGlow(canvas, cockpit, hullLine, 2.0, 1.0);
    drawShape(canvas, cockpit, cockpitGlass);

    // One light near each wing tip, mirrored about the hull's axis.
    auto lights = [](cairo_t* c) {
        circlePath(c, -8.4, -9.6, 1.1);
        circlePath(c, -8.4, 9.6, 1.1);
        cairo_fill(c);
    };
    addGlow(canvas, lights, navLight, 1.5, 1.2);
    drawShape(canvas, lights, navLight);
}

// Moving before turning makes the canvas centre the pivot. Degrees count anticlockwise from facing
// right, so 90 points the nose up. The caller has to save and restore the context.
void faceAlong(cairo_t* cr, const Canvas& canvas, double degrees) {
    cairo_translate(cr, canvas.width() / 2.0, canvas.height() / 2.0);
    // Cairo turns clockwise on the screen for positive angles.
    cairo_rotate(cr, -degrees * M_PI / 180.0);
}

void drawShipFrame(const Canvas& canvas, int frame, int) { drawShip(canvas, frame, false); }

// Uses the same angle per frame as drawShipFrame, so the hull sits identically in both sets.
void drawThrustShipFrame(const Canvas& canvas, int frame, int) { drawShip(canvas, frame, true); }
