#include "desktopIcons.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "paint.h"

namespace {
constexpr int pngSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int svgSize = 256;
// What browsers want of an installable page: a launcher icon and a splash.
constexpr int webAppSizes[] = {192, 512};

// Everything is laid out in a 64 by 64 box and scaled to the icon's size.
constexpr double designSize = 64.0;
constexpr double tileInset = 2.0;
constexpr double tileCorner = 12.0;
// Below these sizes the halo and the stars only blur the ship's outline;
// the smallest icons fill the hull brighter so that its shape carries alone.
constexpr int smallestHaloSize = 32;
constexpr int smallestStarrySize = 48;
// A line thinner than this on the screen fades to a smudge.
constexpr double thinnestLinePixels = 1.1;

// The ship's own colours, as it flies in the game.
constexpr Rgb hullFill{0.06, 0.13, 0.28};
constexpr Rgb hullLine{0.30, 0.88, 1.00};
constexpr Rgb hullCore{0.80, 0.98, 1.00};
constexpr Rgb cockpitGlass{0.95, 1.00, 1.00};
constexpr Rgb navLight{1.00, 0.55, 0.20};
constexpr Rgb skyCentre{0.07, 0.11, 0.26};
constexpr Rgb skyEdge{0.01, 0.02, 0.07};

// The game's hull, nose along +x, centred on the origin.
constexpr double hull[] = {16.0, 0.0, 6.0,   -3.0, 0.0,  -4.2, -6.5, -10.5, -9.5, -10.5, -6.5, -4.0, -10.0, -3.5,
                           -7.5, 0.0, -10.0, 3.5,  -6.5, 4.0,  -9.5, 10.5,  -6.5, 10.5,  0.0,  4.2,  6.0,   3.0};
constexpr int hullPoints = 14;
// Climbing to the upper right, the way icons of things in flight lean.
constexpr double shipHeadingDegrees = 45.0;
constexpr double shipScale = 1.55;
constexpr double shipCentreX = 31.0, shipCentreY = 33.0;

struct Star {
    double x, y, radius;
};
constexpr Star stars[] = {
    {12.0, 14.0, 0.9}, {50.0, 50.0, 0.8}, {16.0, 47.0, 0.6}, {47.0, 18.0, 0.5}, {38.0, 9.0, 0.6}};

void setColour(cairo_t* cr, Rgb colour, double alpha = 1.0) {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
}

void roundedSquarePath(cairo_t* cr, double from, double to, double corner) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, to - corner, from + corner, corner, -M_PI / 2, 0);
    cairo_arc(cr, to - corner, to - corner, corner, 0, M_PI / 2);
    cairo_arc(cr, from + corner, to - corner, corner, M_PI / 2, M_PI);
    cairo_arc(cr, from + corner, from + corner, corner, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void drawTile(cairo_t* cr, bool starry) {
    const double far = designSize - tileInset;
    roundedSquarePath(cr, tileInset, far, tileCorner);
    cairo_pattern_t* sky = cairo_pattern_create_radial(shipCentreX, shipCentreY, 0, shipCentreX, shipCentreY, far);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, skyCentre.r, skyCentre.g, skyCentre.b);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, skyEdge.r, skyEdge.g, skyEdge.b);
    cairo_set_source(cr, sky);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    // A faint rim keeps the tile's edge on a dark panel.
    setColour(cr, hullLine, 0.35);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (!starry) return;
    setColour(cr, {0.85, 0.92, 1.0}, 0.8);
    for (const Star& star : stars) {
        circlePath(cr, star.x, star.y, star.radius);
        cairo_fill(cr);
    }
}

// Soft light behind the hull, in vector form so that the SVG scales cleanly:
// many faint strokes, each narrower than the last, build up towards the hull.
void drawHalo(cairo_t* cr) {
    constexpr int layers = 10;
    constexpr double widest = 12.0, narrowest = 3.0;
    constexpr double layerAlpha = 0.03;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, hullLine, layerAlpha);
    for (int layer = 0; layer < layers; ++layer) {
        polygonPath(cr, hull, hullPoints);
        cairo_set_line_width(cr, widest - (widest - narrowest) * layer / (layers - 1));
        cairo_stroke(cr);
    }
}

void drawShip(cairo_t* cr, double pixelsPerUnit, bool detailed) {
    cairo_save(cr);
    cairo_translate(cr, shipCentreX, shipCentreY);
    cairo_rotate(cr, -shipHeadingDegrees * M_PI / 180.0);
    cairo_scale(cr, shipScale, shipScale);
    const double unitsPerPixel = 1.0 / (pixelsPerUnit * shipScale);
    if (detailed) drawHalo(cr);

    polygonPath(cr, hull, hullPoints);
    setColour(cr, detailed ? hullFill : mix(hullFill, hullLine, 0.45));
    cairo_fill(cr);
    // A lighter spine down the hull gives it some body.
    const double spine[] = {13.0, 0.0, 0.0, -2.6, -6.5, -1.6, -6.5, 1.6, 0.0, 2.6};
    polygonPath(cr, spine, 5);
    setColour(cr, mix(hullFill, hullLine, 0.25));
    cairo_fill(cr);

    polygonPath(cr, hull, hullPoints);
    setColour(cr, hullLine);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, std::max(1.6, thinnestLinePixels * unitsPerPixel));
    cairo_stroke(cr);
    if (detailed) {
        polygonPath(cr, hull, hullPoints);
        setColour(cr, hullCore, 0.8);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    }

    cairo_save(cr);
    cairo_translate(cr, 6.0, 0.0);
    cairo_scale(cr, 3.6, 1.6);
    circlePath(cr, 0, 0, 1.0);
    cairo_restore(cr);
    setColour(cr, cockpitGlass);
    cairo_fill(cr);

    circlePath(cr, -8.4, -9.6, 1.1);
    circlePath(cr, -8.4, 9.6, 1.1);
    setColour(cr, navLight);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawIcon(cairo_t* cr, int size) {
    const double pixelsPerUnit = size / designSize;
    cairo_save(cr);
    cairo_scale(cr, pixelsPerUnit, pixelsPerUnit);
    drawTile(cr, size >= smallestStarrySize);
    drawShip(cr, pixelsPerUnit, size >= smallestHaloSize);
    cairo_restore(cr);
}

std::string iconPath(const std::string& themeRoot, const std::string& sizeDir, const char* extension) {
    const std::string dir = themeRoot + "/hicolor/" + sizeDir + "/apps";
    std::filesystem::create_directories(dir);
    return dir + "/" + desktopIconName + extension;
}

void writeSvgIcon(const std::string& path) {
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), svgSize, svgSize);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, svgSize);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        std::exit(1);
    }
}
}  // namespace

void writeDesktopIcons(const std::string& themeRoot) {
    // Cairo names the SVG's group after a count of every surface the process
    // has made; drawn first, the file does not change with the other art.
    writeSvgIcon(iconPath(themeRoot, "scalable", ".svg"));
    for (const int size : pngSizes) {
        const Canvas canvas(size, size, CAIRO_FORMAT_ARGB32);
        drawIcon(canvas.cr(), size);
        const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
        savePng(canvas, iconPath(themeRoot, sizeDir, ".png"));
    }
}

void writeWebAppIcons(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const int size : webAppSizes) {
        const Canvas canvas(size, size, CAIRO_FORMAT_ARGB32);
        drawIcon(canvas.cr(), size);
        savePng(canvas, dir + "/quarvex-" + std::to_string(size) + ".png");
    }
}
