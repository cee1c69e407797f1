#pragma once
#include "paint.h"

// The night sky behind play and menu: a dark gradient, a faint nebula and
// stars of many sizes. Kept well below white so sprites stand out on it.
void drawSky(const Canvas& canvas);
