// contactsheet: lays every frame of every sprite set, the HUD icons and the
// two full-screen images on one grey page, so the whole look can be judged
// at a glance. Black is keyed out as the game does, so stray dark pixels
// show up against the grey.
// Usage: contactsheet <data dir> <output png>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "assets/dataFileNames.h"
#include "assets/spriteKinds.h"
#include "game/playfield.h"

namespace {
// Sprites are enlarged by a whole number so that each source pixel becomes an even square. The
// width of the page is fixed and only its height is worked out from the content.
constexpr int zoom = 2;
constexpr int margin = 16;
constexpr int gap = 6;
constexpr int labelHeight = 22;
constexpr int pageWidth = 1400;
constexpr double screenScale = 0.5;
constexpr double grey = 0.5;
// The HUD's icons fill its band's height.
constexpr int iconSize = hudBandHeight;

// The frames are plain Cairo references that nothing here frees by itself. main destroys each one
// once, after the page is written, so a copy of this struct must not be freed as well.
struct LoadedKind {
    std::string name;
    int width = 0, height = 0;
    std::vector<cairo_surface_t*> frames;
};

// Cairo reports a failed load through the status of the returned surface, not through a null
// pointer. Exiting here means callers get a readable image, which they must destroy.
cairo_surface_t* loadPng(const std::string& path) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "contactsheet: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return image;
}

// A copy of the frame with pure black made transparent.
cairo_surface_t* keyedCopy(cairo_surface_t* frame) {
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    // Painting into a new ARGB32 surface gives one known pixel layout, 32 bits with alpha in the
    // top byte, whatever format the PNG was loaded in.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing has to reach memory before the pixels are touched directly, and Cairo must
    // be told of the change afterwards.
    cairo_surface_flush(copy);
    unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes, so the row offset is applied before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        // The mask ignores alpha: 0xFF000000 becomes 0, while 0xFF010000 stays as it is.
        for (int x = 0; x < w; ++x)
            if ((row[x] & 0xFFFFFFu) == 0) row[x] = 0;
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}

// The info file holds the frame count, width and height on a line each, then one frame file name
// per line in playing order. No separator is added between spritesDir and the name, so spritesDir
// must end with its own.
LoadedKind loadKind(const std::string& dataDir, const std::string& name) {
    LoadedKind kind;
    kind.name = name;
    const std::string dir = dataDir + "/" + spritesDir + name + "/";
    std::ifstream info(dir + "info");
    std::string line;
    std::getline(info, line);
    const int count = std::atoi(line.c_str());
    std::getline(info, line);
    kind.width = std::atoi(line.c_str());
    std::getline(info, line);
    kind.height = std::atoi(line.c_str());
    // A list shorter than the count ends the loop early, so later code goes by frames.size().
    for (int k = 0; k < count && std::getline(info, line); ++k) {
        cairo_surface_t* frame = loadPng(dir + line);
        kind.frames.push_back(keyedCopy(frame));
        cairo_surface_destroy(frame);
    }
    return kind;
}

int columnsFor(const LoadedKind& kind) {
    // Margins leave 1368 pixels, so a sprite 32 wide, taking 32 * 2 + 6 = 70, gets 19 columns. The
    // lower bound of 1 keeps blockHeight and main from dividing by zero when a sprite is wider
    // than the page.
    return std::max(1, (pageWidth - 2 * margin) / (kind.width * zoom + gap));
}

int blockHeight(const LoadedKind& kind) {
    const int columns = columnsFor(kind);
    // Rounds up: 40 frames in 19 columns give (40 + 18) / 19 = 3 rows, and an empty set gives 0.
    const int rows = (static_cast<int>(kind.frames.size()) + columns - 1) / columns;
    return labelHeight + rows * (kind.height * zoom + gap) + gap;
}

void label(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    // Cairo places text by its baseline, so the offset lets callers pass the top of the label.
    cairo_move_to(cr, x, y + 15);
    cairo_show_text(cr, text.c_str());
}

void drawCell(cairo_t* cr, cairo_surface_t* image, double x, double y, int w, int h, int scale) {
    // The darker rectangle is one pixel larger on each side and shows as a thin border round the
    // cell.
    cairo_set_source_rgb(cr, grey * 0.8, grey * 0.8, grey * 0.8);
    cairo_rectangle(cr, x - 1, y - 1, w * scale + 2, h * scale + 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, x, y, w * scale, h * scale);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    // The filter belongs to the current source pattern, so it must be set after the source.
    // Nearest keeps enlarged pixels sharp.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data dir> <output png>\n", argv[0]);
        return 2;
    }
    const std::string dataDir = argv[1];
    std::vector<LoadedKind> sets;
    for (const SpriteKind& kind : spriteKinds) sets.push_back(loadKind(dataDir, kind.name));
    cairo_surface_t* icons[] = {loadPng(dataDir + "/" + hyperIconFile), loadPng(dataDir + "/" + shotIconFile)};
    cairo_surface_t* screens[] = {loadPng(dataDir + "/" + backgroundFile), loadPng(dataDir + "/" + menuImageFile)};

    // An image surface cannot grow, so the height is added up before drawing. These terms must
    // match the steps by which y advances below.
    int height = margin;
    for (const LoadedKind& kind : sets) height += blockHeight(kind);
    const int iconBlock = labelHeight + iconSize * 3 + gap;
    const int screenBlock = labelHeight + static_cast<int>(playfieldHeight * screenScale) + gap;
    height += iconBlock + screenBlock + margin;

    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pageWidth, height);
    cairo_t* cr = cairo_create(page);
    cairo_set_source_rgb(cr, grey * 0.6, grey * 0.6, grey * 0.6);
    cairo_paint(cr);

    double y = margin;
    for (const LoadedKind& kind : sets) {
        label(cr, margin, y,
              kind.name + "  (" + std::to_string(kind.frames.size()) + " frames, " + std::to_string(kind.width) +
                  "x" + std::to_string(kind.height) + ", shown x2)");
        const int columns = columnsFor(kind);
        for (size_t k = 0; k < kind.frames.size(); ++k) {
            // Cells fill row by row: with 19 columns, frame 20 lands in column 1 of row 1, both
            // counted from 0.
            const double cx = margin + (k % columns) * (kind.width * zoom + gap);
            const double cy = y + labelHeight + (k / columns) * (kind.height * zoom + gap);
            drawCell(cr, kind.frames[k], cx, cy, kind.width, kind.height, zoom);
        }
        y += blockHeight(kind);
    }

    label(cr, margin, y, std::string("HUD icons ") + hyperIconFile + " and " + shotIconFile + " (x3)");
    for (int i = 0; i < 2; ++i)
        drawCell(cr, icons[i], margin + i * (iconSize * 3 + gap), y + labelHeight, iconSize, iconSize, 3);
    y += iconBlock;

    label(cr, margin, y, std::string(backgroundFile) + " and " + menuImageFile + " (x0.5)");
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        // The translation comes before the scaling, so the offset is in page pixels.
        cairo_translate(cr, margin + i * (playfieldWidth * screenScale + gap), y + labelHeight);
        cairo_scale(cr, screenScale, screenScale);
        cairo_set_source_surface(cr, screens[i], 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    cairo_destroy(cr);
    // The status is kept so that everything can be freed before the result is reported.
    const cairo_status_t status = cairo_surface_write_to_png(page, argv[2]);
    cairo_surface_destroy(page);
    for (auto& kind : sets)
        for (cairo_surface_t* frame : kind.frames) cairo_surface_destroy(frame);
    for (cairo_surface_t* s : icons) cairo_surface_destroy(s);
    for (cairo_surface_t* s : screens) cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "contactsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", argv[2]);
    return 0;
}
