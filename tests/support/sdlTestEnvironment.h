#pragma once
#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

// Brings up the real SDL with whatever drivers the environment names (ctest
// sets the dummy ones), opens the screen the game uses, stores it in
// the global `screen`, and points "progdir:" at the build directory so the
// game's data directory is found. Safe to call more than once.
SDL_Surface* openTestScreen();

// Closes SDL again (tests that need a fresh start call openTestScreen after).
void closeTestScreen();

// Every regular file under `root`, as paths relative to it, sorted.
std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& root);

// Colour of pixel (x, y) of a 32-bit surface as 0xRRGGBB.
Uint32 pixelAt(SDL_Surface* surface, int x, int y);
// Pixels of colour `rgb` (0xRRGGBB) inside the rectangle of a 32-bit surface.
int countColour(SDL_Surface* surface, Uint32 rgb, int x, int y, int w, int h);
// True when every pixel of the w x h rectangle at (x, y) is the same on both.
bool sameRegion(SDL_Surface* a, SDL_Surface* b, int x, int y, int w, int h);

// Fills `rect` (the whole surface when null) with 0xRRGGBB.
void fillRgb(SDL_Surface* surface, SDL_Rect* rect, Uint32 rgb);
// A 32-bit software surface of one colour.
SDL_Surface* plainSurface(int w, int h, Uint32 rgb);
void freeSurface(SDL_Surface*& surface);

// The message IMG_Load leaves for a file it must refuse, to compare the
// game's error lines with exactly.
std::string imageLoadError(const std::string& path);

// Frees every sound and both tracks the loaders hold, then closes the mixer.
void closeGameAudio();
