#include "support/sdlTestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "assets/progdir.h"
#include "assets/resources.h"

SDL_Surface* openTestScreen() {
    setProgramDir(QUARVEX_BUILD_DIR);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) < 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    if (screen == nullptr) {
        screen = SDL_SetVideoMode(640, 480, 32, 0);
        if (screen == nullptr) {
            throw std::runtime_error(std::string("SDL_SetVideoMode: ") + SDL_GetError());
        }
    }
    return screen;
}

void closeTestScreen() {
    SDL_Quit();
    screen = nullptr;
}

std::string makeScratchDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(QUARVEX_BUILD_DIR) / "scratch" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

Uint32 pixelAt(SDL_Surface* surface, int x, int y) {
    SDL_LockSurface(surface);
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    const Uint32 raw = *reinterpret_cast<const Uint32*>(row + x * 4);
    SDL_UnlockSurface(surface);
    Uint8 r, g, b;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}
