#pragma once
#include <SDL.h>

#include <string>

// Brings up the real SDL with whatever drivers the environment names (ctest
// sets the dummy ones), opens the 640x480 screen the game uses, stores it in
// the global `screen`, and points "progdir:" at the build directory so the
// game's data directory is found. Safe to call more than once.
SDL_Surface* openTestScreen();

// Closes SDL again (tests that need a fresh start call openTestScreen after).
void closeTestScreen();

// A scratch directory under the build tree, emptied on creation.
std::string makeScratchDir(const std::string& name);

// Writes `content` to `path`, creating parent directories.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

// Colour of pixel (x, y) of a 32-bit surface as 0xRRGGBB.
Uint32 pixelAt(SDL_Surface* surface, int x, int y);
