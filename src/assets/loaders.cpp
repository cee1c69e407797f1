#include <iostream>

#include "assets/fatal.h"
#include "assets/imageFile.h"
#include "assets/progdir.h"
#include "assets/resources.h"

namespace {

constexpr const char* fontPath = "progdir:data/VeraBI.ttf";
constexpr int smallFontPoints = 16;
constexpr int largeFontPoints = 40;
constexpr int mediumFontPoints = 30;

constexpr int audioRate = 22050;
constexpr Uint16 audioFormat = AUDIO_S16MSB;
constexpr int audioChannels = 2;
constexpr int audioBufferFrames = 2048;

struct ChunkSource {
    Mix_Chunk** handle;
    const char* path;
};

const ChunkSource chunkSources[] = {
    {&extraHealthSound, "progdir:data/sounds/extrahealth.wav"},
    {&superShootSound, "progdir:data/sounds/supershoot.wav"},
    {&hyperspaceSound, "progdir:data/sounds/hyperspace.wav"},
    {&excellentWorkSound, "progdir:data/sounds/excellentwork.wav"},
    {&gameOverSound, "progdir:data/sounds/gameover.wav"},
    {&hyperSound, "progdir:data/sounds/hypersound.wav"},
    {&shotSound, "progdir:data/sounds/shot.wav"},
    {&tockSound, "progdir:data/sounds/tock.wav"},
};

constexpr const char* gameMusicPath = "progdir:data/sounds/gamemusic.ogg";
constexpr const char* menuMusicPath = "progdir:data/sounds/menumusic.ogg";

constexpr const char* hyperIconPath = "progdir:data/h.png";
constexpr const char* shotIconPath = "progdir:data/s.png";
constexpr const char* backgroundPath = "progdir:data/starscape.png";
constexpr const char* menuImagePath = "progdir:data/mainmenu.png";

SDL_Surface* loadImage(const char* path) { return loadImageFile(resolvePath(path)); }

}  // namespace

void detectJoysticks() {
    const int count = SDL_NumJoysticks();
    std::cout << "Joysticks found: " << count << std::endl;
    if (count <= 0) {
        return;
    }
    std::cout << "#\tName\n";
    std::cout << "-\t----\n";
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_JoystickName(i);
        std::cout << i << "\t" << (name != nullptr ? name : "") << std::endl;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
}

void loadFonts() {
    TTF_Init();
    const std::string path = resolvePath(fontPath);
    smallFont = TTF_OpenFont(path.c_str(), smallFontPoints);
    largeFont = TTF_OpenFont(path.c_str(), largeFontPoints);
    mediumFont = TTF_OpenFont(path.c_str(), mediumFontPoints);
    if (smallFont == nullptr || largeFont == nullptr || mediumFont == nullptr) {
        fatal(std::string("Error opening font: ") + SDL_GetError());
    }
}

void loadAudio() {
    if (Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBufferFrames) < 0) {
        // Not fatal: the game plays on without sound.
        std::cerr << "Error opening audio: " << SDL_GetError() << std::endl;
        soundEnabled = false;
        return;
    }
    soundEnabled = true;
    // A missing file leaves its handle empty; the mixer refuses to play it.
    for (const ChunkSource& source : chunkSources) {
        *source.handle = Mix_LoadWAV_RW(SDL_RWFromFile(resolvePath(source.path).c_str(), "rb"), 1);
    }
    gameMusic = Mix_LoadMUS(resolvePath(gameMusicPath).c_str());
    menuMusic = Mix_LoadMUS(resolvePath(menuMusicPath).c_str());
}

void loadIcons() {
    hyperIcon = loadImage(hyperIconPath);
    shotIcon = loadImage(shotIconPath);
}

void loadImages() {
    background = loadImage(backgroundPath);
    if (background == nullptr) {
        fatal(std::string("Error loading background: ") + SDL_GetError());
    }
    menuImage = loadImage(menuImagePath);
    if (menuImage == nullptr) {
        fatal(std::string("Error loading main menu: ") + SDL_GetError());
    }
}
