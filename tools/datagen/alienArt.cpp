#include <cmath>

#include "spriteArt.h"

namespace {
struct AlienLook {
    Rgb shell;    // dark body fill
    Rgb line;     // glowing outline and legs
    Rgb marking;  // carapace pattern
};

constexpr AlienLook chasing{{0.05, 0.22, 0.06}, {0.45, 1.00, 0.30}, {0.75, 1.00, 0.35}};
constexpr AlienLook stunned{{0.16, 0.08, 0.26}, {0.80, 0.62, 1.00}, {0.95, 0.85, 1.00}};
constexpr Rgb eyeRed{1.00, 0.20, 0.12};
constexpr Rgb eyeWhite{1.00, 1.00, 1.00};
constexpr Rgb pupilInk{0.20, 0.05, 0.30};
constexpr Rgb dizzyStar{1.00, 0.92, 0.35};

void bodyShape(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, -3.0, 0.0);
    cairo_scale(cr, 9.5, 8.5);
    circlePath(cr, 0, 0, 1.0);
    cairo_restore(cr);
    circlePath(cr, 7.0, 0.0, 5.6);
}

// Three legs a side: front one reaching forward, back one trailing, like a
// beetle's, folded close enough that the glow of a foot stays inside the
// frame at every turn. A stunned alien lets them hang limp and curled.
void legsShape(cairo_t* cr, bool limp) {
    struct Leg {
        double rootX, kneeX, kneeY, footX, footY;
    };
    constexpr Leg legs[] = {
        {1.0, 3.0, 10.5, 6.0, 13.0}, {-4.0, -4.5, 11.5, -6.0, 13.5}, {-9.0, -10.5, 10.0, -12.5, 10.5}};
    for (double side : {-1.0, 1.0}) {
        for (const Leg& leg : legs) {
            cairo_move_to(cr, leg.rootX, side * 7.0);
            if (limp) {
                cairo_curve_to(cr, leg.rootX - 0.5, side * 11.5, leg.rootX - 4.5, side * 12.5, leg.rootX - 3.5,
                               side * 9.8);
            } else {
                cairo_line_to(cr, leg.kneeX, side * leg.kneeY);
                cairo_line_to(cr, leg.footX, side * leg.footY);
            }
        }
    }
    cairo_set_line_width(cr, 1.3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Open pincers in front of the head; a stunned alien's hang closed.
void pincersShape(cairo_t* cr, bool limp) {
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, 10.5, side * 4.2);
        if (limp)
            cairo_curve_to(cr, 13.0, side * 5.5, 14.5, side * 4.5, 14.5, side * 2.5);
        else
            cairo_curve_to(cr, 13.8, side * 7.0, 16.0, side * 5.0, 15.6, side * 2.3);
    }
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void outlineShape(cairo_t* cr) {
    bodyShape(cr);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
}

void drawCreature(const Canvas& canvas, const AlienLook& look, bool limp) {
    auto legs = [limp](cairo_t* c) { legsShape(c, limp); };
    addGlow(canvas, legs, look.line, 1.3, 0.7);
    drawShape(canvas, legs, look.line);
    auto pincers = [limp](cairo_t* c) { pincersShape(c, limp); };
    addGlow(canvas, pincers, look.line, 1.8, 1.0);
    drawShape(canvas, pincers, look.line);
    addGlow(canvas, outlineShape, look.line, 2.5, 1.3);
    // clang-format off
    drawShape(canvas, [](cairo_t* c) { bodyShape(c); cairo_fill(c); }, look.shell);
    // Carapace: a seam down the back and two plates either side of it.
    drawShape(canvas, [](cairo_t* c) {
        cairo_move_to(c, -11.0, 0.0);
        cairo_line_to(c, 1.5, 0.0);
        cairo_set_line_width(c, 1.0);
        cairo_stroke(c);
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(c, -9.5, side * 2.2);
            cairo_curve_to(c, -7.0, side * 7.0, -1.5, side * 7.0, 0.5, side * 2.2);
        }
        cairo_set_line_width(c, 0.9);
        cairo_stroke(c);
    }, look.marking, 0.55);
    // clang-format on
    drawShape(canvas, outlineShape, look.line);
}

void angryEyes(const Canvas& canvas) {
    auto eyes = [](cairo_t* c) {
        circlePath(c, 8.6, -3.0, 2.1);
        circlePath(c, 8.6, 3.0, 2.1);
        cairo_fill(c);
    };
    addGlow(canvas, eyes, eyeRed, 2.0, 1.6);
    drawShape(canvas, eyes, eyeRed);
    // clang-format off
    drawShape(canvas, [](cairo_t* c) {
        circlePath(c, 9.3, -3.5, 0.7);
        circlePath(c, 9.3, 2.5, 0.7);
        cairo_fill(c);
    }, eyeWhite, 0.9);
    // clang-format on
}

// Big white eyes whose pupils wander off in different directions: dazed.
void dizzyEyes(const Canvas& canvas) {
    // clang-format off
    drawShape(canvas, [](cairo_t* c) {
        circlePath(c, 8.0, -3.1, 2.9);
        circlePath(c, 8.0, 3.1, 2.9);
        cairo_fill(c);
    }, eyeWhite);
    drawShape(canvas, [](cairo_t* c) {
        circlePath(c, 9.2, -2.0, 1.3);
        circlePath(c, 6.9, 4.3, 1.3);
        cairo_fill(c);
    }, pupilInk);
    // clang-format on
}

void starShape(cairo_t* cr, double x, double y, double size) {
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4.0;
        const double r = (i % 2 == 0) ? size : size * 0.38;
        if (i == 0)
            cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        else
            cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Stars circle a stunned alien's head; they keep to the top of the screen
// whichever way the body is turned.
void dizzyStars(const Canvas& canvas, double degrees) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_translate(cr, canvas.width() / 2.0, canvas.height() / 2.0);
    auto stars = [degrees](cairo_t* c) {
        for (int i = 0; i < 3; ++i) {
            const double a = (degrees * 2.0 + i * 120.0) * M_PI / 180.0;
            starShape(c, 12.5 * std::cos(a), -11.0 + 4.0 * std::sin(a), 2.6);
        }
        cairo_fill(c);
    };
    addGlow(canvas, stars, dizzyStar, 1.5, 1.2);
    drawShape(canvas, stars, dizzyStar);
    cairo_restore(cr);
}
}  // namespace

void drawAlienLook(const Canvas& canvas, bool isStunned) {
    if (isStunned) {
        drawCreature(canvas, stunned, true);
        dizzyEyes(canvas);
    } else {
        drawCreature(canvas, chasing, false);
        angryEyes(canvas);
    }
}

void drawAlienFrame(const Canvas& canvas, int frame, int) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    faceAlong(cr, canvas, frame * degreesPerFrame);
    drawAlienLook(canvas, false);
    cairo_restore(cr);
}

void drawDumbAlienFrame(const Canvas& canvas, int frame, int) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    faceAlong(cr, canvas, frame * degreesPerFrame);
    drawAlienLook(canvas, true);
    cairo_restore(cr);
    dizzyStars(canvas, frame * degreesPerFrame);
}
