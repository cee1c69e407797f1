#pragma once
#include <cairo.h>

#include <functional>
#include <string>

struct Rgb {
    double r, g, b;
};

// Owns one cairo image surface and a context drawing on it. Sprite frames
// and full-screen images are RGB24 on black; icons are ARGB32 so that they
// blend over the HUD band.
class Canvas {
public:
    Canvas(int width, int height, cairo_format_t format = CAIRO_FORMAT_RGB24);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return context; }
    cairo_surface_t* surface() const { return image; }
    int width() const { return w; }
    int height() const { return h; }

private:
    int w, h;
    cairo_surface_t* image;
    cairo_t* context;
};

// Builds a path and fills or strokes it with the current source.
using Shape = std::function<void(cairo_t*)>;

// Draws `shape` in `colour` on the canvas with the canvas's current transform.
void drawShape(const Canvas& canvas, const Shape& shape, Rgb colour, double alpha = 1.0);

// Adds a soft halo of light: the shape is drawn into a mask, blurred by
// `radius` pixels and added to the canvas in `colour`, scaled by `strength`.
void addGlow(const Canvas& canvas, const Shape& shape, Rgb colour, double radius, double strength);

// Black is the sprites' transparent colour: every pixel too dark to matter
// becomes pure black, so no faint square of halo covers the stars.
void keyOutDarkPixels(const Canvas& canvas);

// Writes the canvas as PNG; exits with a message when that fails.
void savePng(const Canvas& canvas, const std::string& path);

// Small path helpers.
void polygonPath(cairo_t* cr, const double* xy, int points);
void circlePath(cairo_t* cr, double x, double y, double radius);

Rgb mix(Rgb a, Rgb b, double t);
Rgb scaled(Rgb colour, double factor);
