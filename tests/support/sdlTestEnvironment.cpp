/*
 * Opens and closes the SDL screen that tests share, reads and compares pixels, makes and frees
 * surfaces, and closes the audio again. openTestScreen keeps its result in the global screen,
 * which closeTestScreen resets. countColour and sameRegion rest on pixelAt, which turns a pixel
 * into 0xRRGGBB, so surfaces with different channel layouts can still be compared.
 */
#include "support/sdlTestEnvironment.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "assets/dataFiles.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "game/playfield.h"

SDL_Surface* openTestScreen() {
    setProgramDir(QUARVEX_BUILD_DIR);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) < 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    if (screen == nullptr) {
        screen = SDL_SetVideoMode(playfieldWidth, playfieldHeight, screenDepth, 0);
        if (screen == nullptr) {
            throw std::runtime_error(std::string("SDL_SetVideoMode: ") + SDL_GetError());
        }
    }
    return screen;
}

void closeTestScreen() {
    // SDL_Quit frees the video surface itself; the null then makes the next openTestScreen set the
    // mode again.
    SDL_Quit();
    screen = nullptr;
}

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(std::filesystem::relative(entry.path(), root));
        }
    }
    // Directory iteration has no fixed order, so sorting is what makes two lists comparable.
    std::sort(files.begin(), files.end());
    return files;
}

Uint32 pixelAt(SDL_Surface* surface, int x, int y) {
    SDL_LockSurface(surface);
    // Rows may be padded, so the step is pitch and not w * 4. The caller keeps x and y inside the
    // surface.
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    const Uint32 raw = *reinterpret_cast<const Uint32*>(row + x * 4);
    SDL_UnlockSurface(surface);
    Uint8 r, g, b;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    // Red 0x12, green 0x34 and blue 0x56 give 0x123456.
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

int countColour(SDL_Surface* surface, Uint32 rgb, int x, int y, int w, int h) {
    int count = 0;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            count += pixelAt(surface, column, row) == rgb ? 1 : 0;
        }
    }
    return count;
}

bool sameRegion(SDL_Surface* a, SDL_Surface* b, int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            if (pixelAt(a, column, row) != pixelAt(b, column, row)) {
                return false;
            }
        }
    }
    return true;
}

void fillRgb(SDL_Surface* surface, SDL_Rect* rect, Uint32 rgb) {
    SDL_FillRect(surface, rect, SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

SDL_Surface* plainSurface(int w, int h, Uint32 rgb) {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (surface == nullptr) {
        throw std::runtime_error(std::string("SDL_CreateRGBSurface: ") + SDL_GetError());
    }
    fillRgb(surface, nullptr, rgb);
    return surface;
}

// Takes the pointer by reference to null the caller's copy; SDL_FreeSurface ignores null, so a
// second call does nothing.
void freeSurface(SDL_Surface*& surface) {
    SDL_FreeSurface(surface);
    surface = nullptr;
}

void closeGameAudio() {
    // Chunks and music are freed while the mixer is still open, and the globals are nulled so that
    // no freed sound stays reachable.
    for (const ChunkFile& file : chunkFiles) {
        Mix_FreeChunk(*file.chunk);
        *file.chunk = nullptr;
    }
    for (Mix_Music** music : {&gameMusic, &menuMusic}) {
        Mix_FreeMusic(*music);
        *music = nullptr;
    }
    Mix_CloseAudio();
    soundEnabled = false;
}

std::string imageLoadError(const std::string& path) {
    SDL_Surface* image = IMG_Load(path.c_str());
    // EXPECT_EQ notes a failure and goes on, so an image that does load is still freed.
    EXPECT_EQ(image, nullptr);
    SDL_FreeSurface(image);
    return SDL_GetError();
}
