#pragma once
#include <SDL.h>

#include <string>

// IMG_Load on a path, without the image library's own chatter: libpng writes
// its complaint about a damaged file to the error stream before SDL_image
// returns, which would give the player two lines for one fault. The caller
// still gets SDL's error text for its own line.
SDL_Surface* loadImageFile(const std::string& path);
