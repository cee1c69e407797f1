#include "assets/SpriteSet.h"

#include <cstdlib>
#include <fstream>

#include "assets/dataFiles.h"
#include "assets/fatal.h"
#include "assets/imageFile.h"
#include "assets/progdir.h"
#include "assets/spriteKinds.h"

namespace {

constexpr int numberLines = 3;  // count, width, height

// One line up to the line feed; a carriage return before it stays in the line.
bool readLine(std::ifstream& in, std::string& line) { return static_cast<bool>(std::getline(in, line)); }

std::string infoFaultLine(const std::string& infoPath, const std::string& what) {
    return "Error in file " + infoPath + ": " + what;
}

[[noreturn]] void infoFault(const std::string& infoPath, const std::string& what) {
    fatal(infoFaultLine(infoPath, what));
}

// A refused set gives back every surface it holds before fatal() is reached,
// so a fatal() that does not end the process leaves nothing behind.
[[noreturn]] void refuseFrames(std::vector<SDL_Surface*>& frames, SDL_Surface* loaded, const std::string& line) {
    SDL_FreeSurface(loaded);
    for (SDL_Surface* frame : frames) {
        SDL_FreeSurface(frame);
    }
    frames.clear();
    fatal(line);
}

[[noreturn]] void tooFewLines(const std::string& infoPath, long long found, long long needed) {
    infoFault(infoPath, "only " + std::to_string(found) + " lines, " + std::to_string(needed) + " needed");
}

}  // namespace

SpriteSet::SpriteSet(const std::string& name, SDL_Surface* screen) {
    const std::string kindDir = dataDir + (spritesDir + name) + "/";
    const std::string infoPath = kindDir + "info";
    std::ifstream info(resolvePath(infoPath));
    if (!info) {
        fatal("Error opening file " + infoPath);
    }

    std::string line;
    int32_t numbers[numberLines] = {};
    for (int i = 0; i < numberLines; ++i) {
        if (!readLine(info, line)) {
            tooFewLines(infoPath, i, numberLines);
        }
        numbers[i] = std::atoi(line.c_str());
    }
    const int32_t declaredCount = numbers[0];
    width = numbers[1];
    height = numbers[2];

    // A sprite wraps its frame index into the set, so a short set would
    // still draw, but with the wrong frames: it is refused here instead.
    const int needed = framesNeeded(name);
    if (declaredCount < needed) {
        infoFault(infoPath, std::to_string(declaredCount) + " frames declared, at least " +
                                std::to_string(needed) + " needed");
    }

    // Every name is read before any image, so a short file loads nothing.
    std::vector<std::string> frameNames;
    for (int32_t k = 0; k < declaredCount; ++k) {
        if (!readLine(info, line)) {
            tooFewLines(infoPath, numberLines + k, numberLines + static_cast<long long>(declaredCount));
        }
        frameNames.push_back(line);
    }

    for (int32_t k = 0; k < declaredCount; ++k) {
        SDL_Surface* loaded = loadImageFile(resolvePath(kindDir + frameNames[k]));
        if (loaded == nullptr) {
            refuseFrames(frames, nullptr, std::string("Error loading image: ") + SDL_GetError());
        }
        const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
        if (SDL_SetColorKey(loaded, SDL_SRCCOLORKEY, black) < 0) {
            refuseFrames(frames, loaded, std::string("Error setting color key: ") + SDL_GetError());
        }
        SDL_Surface* converted = SDL_DisplayFormat(loaded);
        if (converted == nullptr) {
            refuseFrames(frames, loaded,
                         infoFaultLine(infoPath, "frame " + std::to_string(k) +
                                                     " could not be converted: " + SDL_GetError()));
        }
        frames.push_back(converted);
        SDL_FreeSurface(loaded);
    }
    frameCount = declaredCount;
}

SpriteSet::~SpriteSet() {
    for (SDL_Surface* frame : frames) {
        SDL_FreeSurface(frame);
    }
}

std::vector<SDL_Surface*> SpriteSet::getFrames() const { return frames; }
