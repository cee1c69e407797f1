#pragma once
#include "fontFace.h"
#include "paint.h"

// The two full-screen images, 640 by 480.
void drawStarscape(const Canvas& canvas);
void drawMainMenu(const Canvas& canvas, const FontFace& font);
