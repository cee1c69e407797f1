#pragma once
#include <cairo.h>

#include <string>

// The game's own TrueType face, opened through FreeType for cairo so that
// the menu's text matches what the game prints with the same file.
class FontFace {
public:
    explicit FontFace(const std::string& path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Selects the face at `size` pixels on `cr`.
    void use(cairo_t* cr, double size) const;

private:
    struct Impl;
    Impl* impl;
};
