/*
 * Draws the pick-up frames and the HUD icons from one emblem: a dark disc, a glowing ring and a
 * sign. A look pairs a colour with the function that draws its sign, so the drawing code is the
 * same for each look. Animated frames derive a pulse from the phase and add sparks on the ring,
 * while icons use a smaller emblem with a fixed pulse. Both move the origin to the canvas centre
 * first, because the shapes are laid out round (0, 0).
 */
#include "bonusArt.h"

#include <cmath>

#include "spriteArt.h"

namespace {
// The ring, its glow and the sparks on it keep a pixel clear of the frame's edge.
constexpr double ringRadius = 15.5;
constexpr int sparkCount = 4;
constexpr Rgb white{1.0, 1.0, 1.0};

// Twelve corners trace the plus sign in one outline, with bars 6.4 wide and 17 long.
void crossSign(cairo_t* cr) {
    constexpr double arm = 3.2;
    constexpr double reach = 8.5;
    const double cross[] = {-arm, -reach, arm,  -reach, arm,  -arm, reach,  -arm, reach,  arm,  arm,  arm,
                            arm,  reach,  -arm, reach,  -arm, arm,  -reach, arm,  -reach, -arm, -arm, -arm};
    polygonPath(cr, cross, 12);
    cairo_fill(cr);
}

void letterS(cairo_t* cr) {
    cairo_move_to(cr, 5.5, -5.5);
    cairo_curve_to(cr, 4.0, -8.5, -5.5, -9.0, -5.5, -4.0);
    cairo_curve_to(cr, -5.5, 0.5, 5.5, -1.0, 5.5, 4.0);
    cairo_curve_to(cr, 5.5, 9.0, -4.0, 8.5, -5.5, 5.5);
    cairo_set_line_width(cr, 3.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Three separate strokes. The round caps add half the line width, so the stems reach 7.5 + 1.7 =
// 9.2 from the centre, inside the sign's box.
void letterH(cairo_t* cr) {
    cairo_move_to(cr, -5.0, -7.5);
    cairo_line_to(cr, -5.0, 7.5);
    cairo_move_to(cr, 5.0, -7.5);
    cairo_line_to(cr, 5.0, 7.5);
    cairo_move_to(cr, -5.0, 0.0);
    cairo_line_to(cr, 5.0, 0.0);
    cairo_set_line_width(cr, 3.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The stroke straddles the radius: at full scale, 15.5 with width 2 covers 14.5 to 16.5.
void ringShape(cairo_t* cr, double radius, double width) {
    circlePath(cr, 0, 0, radius);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void discShape(cairo_t* cr, double radius) {
    circlePath(cr, 0, 0, radius);
    cairo_fill(cr);
}

// Ring, dark disc and sign, centred on the origin and scaled by `scale`.
void drawEmblem(const Canvas& canvas, const BonusLook& look, double scale, double pulse) {
    const double radius = ringRadius * scale;
    auto ring = [radius, scale](cairo_t* c) { ringShape(c, radius, 2.0 * scale); };
    // The sign strokes itself while the scale is in force, so its line width shrinks too: 3.4
    // becomes about 2.65 at 0.78.
    auto sign = [&look, scale](cairo_t* c) {
        cairo_save(c);
        cairo_scale(c, scale, scale);
        look.sign(c);
        cairo_restore(c);
    };
    // Painted from back to front: the disc lies under the ring, and each glow goes down before the
    // shape it surrounds.
    drawShape(
        canvas, [radius](cairo_t* c) { discShape(c, radius); }, scaled(look.colour, 0.16));
    addGlow(canvas, ring, look.colour, 2.2 * scale, 0.9 + 0.6 * pulse);
    drawShape(canvas, ring, look.colour);
    drawShape(
        canvas, [radius, scale](cairo_t* c) { ringShape(c, radius, 0.7 * scale); }, mix(look.colour, white, 0.6));
    addGlow(canvas, sign, look.colour, 2.5 * scale, 1.0 + 0.8 * pulse);
    drawShape(canvas, sign, mix(look.colour, white, 0.2 + 0.3 * pulse));
}
}  // namespace

const BonusLook& healthLook() {
    static const BonusLook look{{1.00, 0.20, 0.30}, crossSign};
    return look;
}

const BonusLook& shootLook() {
    static const BonusLook look{{1.00, 0.80, 0.12}, letterS};
    return look;
}

const BonusLook& hyperLook() {
    static const BonusLook look{{0.95, 0.35, 1.00}, letterH};
    return look;
}

void drawBonus(const Canvas& canvas, const BonusLook& look, double phase) {
    cairo_t* cr = canvas.cr();
    // The pulse is 1 at phase 0, 0 at phase 0.5 and 1 again at phase 1, so the brightness has no
    // jump where the animation repeats.
    const double pulse = 0.5 + 0.5 * std::cos(2.0 * M_PI * phase);
    cairo_save(cr);
    cairo_translate(cr, canvas.width() / 2.0, canvas.height() / 2.0);
    drawEmblem(canvas, look, 1.0, pulse);
    // Sparks run once round a quarter of the ring per cycle, so the loop is seamless.
    auto sparks = [phase](cairo_t* c) {
        for (int i = 0; i < sparkCount; ++i) {
            const double a = 2.0 * M_PI * (i + phase) / sparkCount;
            // Cairo's y axis points down, so the minus sign makes a growing angle run
            // counter-clockwise on the screen.
            circlePath(c, ringRadius * std::cos(a), -ringRadius * std::sin(a), 1.6);
        }
        cairo_fill(c);
    };
    addGlow(canvas, sparks, look.colour, 1.6, 1.6);
    drawShape(canvas, sparks, white);
    cairo_restore(cr);
}

void drawBonusIcon(const Canvas& canvas, const BonusLook& look) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_translate(cr, canvas.width() / 2.0, canvas.height() / 2.0);
    drawEmblem(canvas, look, 0.78, 0.5);
    cairo_restore(cr);
}

// A bonus plays its frames from the highest index down, so the phase falls
// with the index to make the sparks run counter-clockwise.
void drawHealthBonusFrame(const Canvas& canvas, int frame, int frameCount) {
    // With 20 frames, frame 19 has phase 0.05 and frame 0 has phase 1. The cast avoids integer
    // division, which would drop the fraction.
    drawBonus(canvas, healthLook(), 1.0 - static_cast<double>(frame) / frameCount);
}

void drawShootBonusFrame(const Canvas& canvas, int frame, int frameCount) {
    drawBonus(canvas, shootLook(), 1.0 - static_cast<double>(frame) / frameCount);
}

void drawHyperBonusFrame(const Canvas& canvas, int frame, int frameCount) {
    drawBonus(canvas, hyperLook(), 1.0 - static_cast<double>(frame) / frameCount);
}
