/*
 * Paints the plain sky and the main menu, which is the same sky with title, mascots, key list and
 * play hints laid over it in turn. Positions are canvas pixels and text is placed by its baseline.
 * Centred text is measured first, so the font and size have to be selected on the context before
 * any width is taken. Glowing text is passed on as a shape that selects its own font, because the
 * glow is drawn through a different context.
 */
#include "screensArt.h"

#include <cmath>

#include "sky.h"
#include "spriteArt.h"

namespace {
constexpr Rgb titleTop{0.55, 0.95, 1.00};
constexpr Rgb titleBottom{0.85, 0.35, 1.00};
constexpr Rgb titleGlow{0.25, 0.55, 1.00};
constexpr Rgb keyColour{1.00, 0.80, 0.25};
constexpr Rgb captionColour{0.82, 0.90, 1.00};
constexpr Rgb hintColour{0.55, 0.65, 0.85};
constexpr double titleSize = 100.0;
constexpr double titleBaseline = 150.0;
constexpr double menuSize = 26.0;
constexpr double menuTop = 232.0;
constexpr double menuLineStep = 40.0;
constexpr double menuKeyX = 238.0;
constexpr double menuCaptionX = 282.0;
constexpr double hintSize = 14.0;
constexpr double hintBaseline = 446.0;

struct MenuLine {
    const char* key;
    const char* caption;
};
// Listed from top to bottom as on screen; with menuTop and menuLineStep the baselines fall at 232,
// 272, 312 and 352.
constexpr MenuLine menuLines[] = {{"S", "Start game"}, {"H", "High scores"}, {"F", "Full screen"}, {"Q", "Quit"}};

struct Hint {
    const char* keys;
    const char* action;
};
constexpr Hint playHints[] = {{"Arrows", "turn & thrust"}, {"Space", "fire"}, {"H", "hyperspace"}, {"P", "pause"}};
constexpr double hintGap = 26.0;

// Uses the advance, not the inked width, so that a lone space has a width too. The result depends
// on the font and size currently selected on cr.
double textWidth(cairo_t* cr, const char* text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    return extents.x_advance;
}

void drawTitle(const Canvas& canvas, const FontFace& font) {
    cairo_t* cr = canvas.cr();
    const char* title = "QUARVEX";
    // This choice serves both the measuring here and the gradient-filled text path further down.
    font.use(cr, titleSize);
    const double x = (canvas.width() - textWidth(cr, title)) / 2.0;
    auto titleShape = [&font, x, title](cairo_t* c) {
        font.use(c, titleSize);
        cairo_move_to(c, x, titleBaseline);
        cairo_text_path(c, title);
        cairo_fill(c);
    };
    // A wide blue haze and a tighter violet one add up behind the letters.
    addGlow(canvas, titleShape, titleGlow, 12.0, 1.1);
    addGlow(canvas, titleShape, titleBottom, 4.0, 0.6);
    cairo_save(cr);
    // The gradient runs from y 75 down to the baseline at 150, about the height of the letters.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, titleBaseline - 75.0, 0, titleBaseline);
    cairo_pattern_add_color_stop_rgb(fill, 0.0, titleTop.r, titleTop.g, titleTop.b);
    cairo_pattern_add_color_stop_rgb(fill, 0.55, 0.92, 0.97, 1.0);
    cairo_pattern_add_color_stop_rgb(fill, 1.0, titleBottom.r, titleBottom.g, titleBottom.b);
    cairo_set_source(cr, fill);
    cairo_move_to(cr, x, titleBaseline);
    cairo_text_path(cr, title);
    cairo_fill(cr);
    // The context keeps its own reference to the pattern until the restore, so ours can be dropped
    // here.
    cairo_pattern_destroy(fill);
    cairo_restore(cr);

    // A thin beam under the title, brightest in the middle.
    cairo_save(cr);
    // On a 640-pixel canvas the beam runs from 90 to 550 and peaks at 320. Zero alpha at both ends
    // hides the rectangle's edges.
    cairo_pattern_t* beam = cairo_pattern_create_linear(90, 0, canvas.width() - 90, 0);
    cairo_pattern_add_color_stop_rgba(beam, 0.0, titleGlow.r, titleGlow.g, titleGlow.b, 0.0);
    cairo_pattern_add_color_stop_rgba(beam, 0.5, 0.7, 0.9, 1.0, 0.9);
    cairo_pattern_add_color_stop_rgba(beam, 1.0, titleGlow.r, titleGlow.g, titleGlow.b, 0.0);
    cairo_set_source(cr, beam);
    cairo_rectangle(cr, 90, titleBaseline + 22, canvas.width() - 180, 1.5);
    cairo_fill(cr);
    cairo_pattern_destroy(beam);
    cairo_restore(cr);
}

void glowText(const Canvas& canvas, const FontFace& font, double size, double x, double y, const char* text,
              Rgb colour, double glowStrength) {
    auto shape = [&font, size, x, y, text](cairo_t* c) {
        font.use(c, size);
        cairo_move_to(c, x, y);
        cairo_text_path(c, text);
        cairo_fill(c);
    };
    // A strength of 0 skips the mask and blur altogether, as the play hints do.
    if (glowStrength > 0.0) addGlow(canvas, shape, colour, 3.0, glowStrength);
    drawShape(canvas, shape, colour);
}

void drawMenuKeys(const Canvas& canvas, const FontFace& font) {
    double y = menuTop;
    for (const MenuLine& line : menuLines) {
        glowText(canvas, font, menuSize, menuKeyX, y, line.key, keyColour, 0.8);
        glowText(canvas, font, menuSize, menuCaptionX, y, line.caption, captionColour, 0.3);
        y += menuLineStep;
    }
}

void drawPlayHints(const Canvas& canvas, const FontFace& font) {
    cairo_t* cr = canvas.cr();
    font.use(cr, hintSize);
    double total = 0.0;
    for (const Hint& hint : playHints)
        total += textWidth(cr, hint.keys) + textWidth(cr, " ") + textWidth(cr, hint.action) + hintGap;
    total -= hintGap;
    double x = (canvas.width() - total) / 2.0;
    for (const Hint& hint : playHints) {
        glowText(canvas, font, hintSize, x, hintBaseline, hint.keys, keyColour, 0.0);
        // x must advance by widths taken at the same size as in the measuring loop, or the line
        // would no longer be centred.
        font.use(cr, hintSize);
        x += textWidth(cr, hint.keys) + textWidth(cr, " ");
        glowText(canvas, font, hintSize, x, hintBaseline, hint.action, hintColour, 0.0);
        font.use(cr, hintSize);
        x += textWidth(cr, hint.action) + hintGap;
    }
}

// The ship and an alien, drawn large at the sides of the menu.
void drawMascots(const Canvas& canvas) {
    constexpr double mascotScale = 2.4;
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    // Cairo applies the latest transform to the shape first, so the ship is turned, then enlarged,
    // then moved, and its centre lands on this point.
    cairo_translate(cr, 112, 310);
    cairo_scale(cr, mascotScale, mascotScale);
    // A negative angle turns anticlockwise on screen, so the nose points right and slightly up.
    cairo_rotate(cr, -15.0 * M_PI / 180.0);
    drawShipLook(canvas, true);
    cairo_restore(cr);

    cairo_save(cr);
    // 528 mirrors the ship's 112 on a canvas 640 wide.
    cairo_translate(cr, 528, 310);
    cairo_scale(cr, mascotScale, mascotScale);
    cairo_rotate(cr, -172.0 * M_PI / 180.0);
    drawAlienLook(canvas, false);
    cairo_restore(cr);
}
}  // namespace

void drawStarscape(const Canvas& canvas) { drawSky(canvas); }

void drawMainMenu(const Canvas& canvas, const FontFace& font) {
    drawSky(canvas);
    drawTitle(canvas, font);
    drawMascots(canvas);
    drawMenuKeys(canvas, font);
    drawPlayHints(canvas, font);
}
