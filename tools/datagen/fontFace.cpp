/*
 * Opens a font file through FreeType and wraps it as a cairo face that use() can select on a
 * drawing context at a given size.
 */
#include "fontFace.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    cairo_font_options_t* options = nullptr;
};

FontFace::FontFace(const std::string& path) : impl(new Impl) {
    // The || stops at the first failure, so FT_New_Face is not called with a library that failed
    // to start.
    if (FT_Init_FreeType(&impl->library) != 0 || FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) {
        std::fprintf(stderr, "datagen: cannot open font %s\n", path.c_str());
        std::exit(1);
    }
    impl->cairoFace = cairo_ft_font_face_create_for_ft_face(impl->face, 0);
    // Unhinted outlines: the same shapes whatever the machine's font settings.
    impl->options = cairo_font_options_create();
    cairo_font_options_set_antialias(impl->options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(impl->options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(impl->options, CAIRO_HINT_METRICS_OFF);
}

FontFace::~FontFace() {
    cairo_font_options_destroy(impl->options);
    // The cairo face refers to the FreeType face, which in turn belongs to the library, so they
    // are released in that order.
    cairo_font_face_destroy(impl->cairoFace);
    FT_Done_Face(impl->face);
    FT_Done_FreeType(impl->library);
    delete impl;
}

void FontFace::use(cairo_t* cr, double size) const {
    cairo_set_font_face(cr, impl->cairoFace);
    cairo_set_font_size(cr, size);
    cairo_set_font_options(cr, impl->options);
}
