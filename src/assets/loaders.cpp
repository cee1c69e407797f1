/*
 * Fills the shared handles with the joystick, fonts, sounds and pictures, turning each file name
 * into a real path through resolvePath(). Failures are graded by need: a font, the background or
 * the menu picture ends the program, while audio, icons and the joystick may be absent. Every
 * loader stores its result in a global handle and returns nothing.
 */
#include <iostream>

#include "assets/dataFiles.h"
#include "assets/fatal.h"
#include "assets/imageFile.h"
#include "assets/progdir.h"
#include "assets/resources.h"

namespace {

constexpr int smallFontPoints = 16;
constexpr int largeFontPoints = 40;
constexpr int mediumFontPoints = 30;

constexpr int audioRate = 22050;
constexpr Uint16 audioFormat = AUDIO_S16MSB;
constexpr int audioChannels = 2;
constexpr int audioBufferFrames = 2048;

// A file of the data directory, as a path the libraries can open.
std::string dataPath(const std::string& name) { return resolvePath(dataDir + name); }

// Returns null on failure; the caller decides whether that is fatal.
SDL_Surface* loadImage(const char* name) { return loadImageFile(dataPath(name)); }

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
        // SDL may have no name for a device, and streaming a null char pointer is undefined, so an
        // empty string stands in.
        const char* name = SDL_JoystickName(i);
        std::cout << i << "\t" << (name != nullptr ? name : "") << std::endl;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    // All joysticks are listed, but only the first is opened.
    joystick = SDL_JoystickOpen(0);
}

void loadFonts() {
    TTF_Init();
    const std::string path = dataPath(fontFile);
    smallFont = TTF_OpenFont(path.c_str(), smallFontPoints);
    largeFont = TTF_OpenFont(path.c_str(), largeFontPoints);
    mediumFont = TTF_OpenFont(path.c_str(), mediumFontPoints);
    // One check covers all three opens, since they read the same file and any missing size is
    // fatal.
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
    // Set before the files are loaded: it records that the device opened, not that each sound was
    // found.
    soundEnabled = true;
    // A missing file leaves its handle empty; the mixer refuses to play it.
    for (const ChunkFile& file : chunkFiles) {
        *file.chunk =
            Mix_LoadWAV_RW(SDL_RWFromFile(dataPath(std::string(soundsDir) + file.name).c_str(), "rb"), 1);
    }
    // Music comes from the same directory as the effects but needs the mixer's separate music
    // loader.
    for (const MusicFile& file : musicFiles) {
        *file.track = Mix_LoadMUS(dataPath(std::string(soundsDir) + file.name).c_str());
    }
}

// Neither result is checked: a missing icon leaves a null handle, and the HUD then goes without
// it.
void loadIcons() {
    hyperIcon = loadImage(hyperIconFile);
    shotIcon = loadImage(shotIconFile);
}

void loadImages() {
    background = loadImage(backgroundFile);
    if (background == nullptr) {
        fatal(std::string("Error loading background: ") + SDL_GetError());
    }
    menuImage = loadImage(menuImageFile);
    if (menuImage == nullptr) {
        fatal(std::string("Error loading main menu: ") + SDL_GetError());
    }
}
