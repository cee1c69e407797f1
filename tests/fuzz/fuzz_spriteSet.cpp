// Any info text for any of the game's sprite kinds, beside that kind's real
// frames: the set either loads whole or is refused leaving nothing behind
// (LeakSanitizer checks the second half after every refused input).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/SpriteSet.h"
#include "assets/progdir.h"
#include "assets/spriteKinds.h"
#include "fuzzFatal.h"
#include "game/playfield.h"
#include "support/scratchDir.h"
#include "support/scratchSprites.h"

namespace fs = std::filesystem;

namespace {

SDL_Surface* display = nullptr;
std::string programDirectory;

[[noreturn]] void giveUp(const std::string& why) {
    std::fprintf(stderr, "fuzz_spriteSet: %s\n", why.c_str());
    std::abort();
}

void check(bool holds, const char* what, const char* kind) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_spriteSet: %s (%s)\n", what, kind);
        __builtin_trap();
    }
}

// The real frames of every kind, copied once from the build's data; only
// the info file changes from one input to the next.
void layOutRealFrames(const std::string& root) {
    const fs::path generated = fs::path(QUARVEX_BUILD_DIR) / "data" / "sprites";
    for (const SpriteKind& kind : spriteKinds) {
        const fs::path from = generated / kind.name;
        const fs::path to = fs::path(root) / "data" / "sprites" / kind.name;
        fs::create_directories(to);
        int copied = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            if (entry.path().extension() == ".png") {
                fs::copy_file(entry.path(), to / entry.path().filename());
                ++copied;
            }
        }
        if (copied == 0) {
            giveUp("no frames in " + from.string() + "; build the gamedata target first");
        }
    }
}

// Frame names that climb out of the program directory would reach any file
// on the machine, devices that block included, and runs would stop being
// repeatable.
bool climbsOut(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size).find("..") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // No parachute: the sanitizers and libFuzzer handle the crash signals.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        giveUp(std::string("SDL_Init: ") + SDL_GetError());
    }
    display = SDL_SetVideoMode(playfieldWidth, playfieldHeight, screenDepth, 0);
    if (display == nullptr) {
        giveUp(std::string("SDL_SetVideoMode: ") + SDL_GetError());
    }
    // Loaded once here, not inside the first input, so it is not taken for a leak.
    IMG_Init(IMG_INIT_PNG);
    programDirectory = makeMemoryScratchDir("fuzz_spriteSet");
    layOutRealFrames(programDirectory);
    setProgramDir(programDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t* info = data + 1;
    const size_t infoSize = size - 1;
    if (climbsOut(info, infoSize)) {
        return -1;  // kept out of the corpus
    }
    const SpriteKind& kind = spriteKinds[data[0] % spriteKindCount];
    writeSpriteInfoText(programDirectory, kind.name, std::string(reinterpret_cast<const char*>(info), infoSize));

    try {
        SpriteSet set(kind.name, display);
        check(set.getFrameCount() >= kind.framesNeeded, "a set too short for its kind was accepted", kind.name);
        check(set.getFrames().size() == static_cast<size_t>(set.getFrameCount()),
              "frame list and frame count disagree", kind.name);
        for (int k = 0; k < set.getFrameCount(); ++k) {
            const SDL_Surface* frame = set.getFrame(k);
            check(frame != nullptr, "an accepted set holds a null frame", kind.name);
            check(frame->format->BitsPerPixel == display->format->BitsPerPixel,
                  "a frame is not in the screen's format", kind.name);
        }
    } catch (const FatalRefusal&) {
        // Refused: what the set had loaded must be gone, which LeakSanitizer checks.
    }
    return 0;
}
