/*
 * Writes sprite sets below a program directory: frames as BMP files and an info file of text.
 * kindDir gives both the same directory, and writeSpriteInfo builds its text and hands it to
 * writeSpriteInfoText. The two kinds of file are written independently, so an info file can name
 * frames that were not saved.
 */
#include "support/scratchSprites.h"

#include <filesystem>
#include <stdexcept>

#include "support/scratchDir.h"

namespace {
std::filesystem::path kindDir(const std::string& programDir, const std::string& kind) {
    return std::filesystem::path(programDir) / "data" / "sprites" / kind;
}
}  // namespace

void writeSpriteFrame(const std::string& programDir, const std::string& kind, const std::string& name,
                      SDL_Surface* image) {
    const std::filesystem::path path = kindDir(programDir, kind) / name;
    std::filesystem::create_directories(path.parent_path());
    if (SDL_SaveBMP(image, path.c_str()) != 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + SDL_GetError());
    }
}

void writeSpriteInfo(const std::string& programDir, const std::string& kind, int declaredW, int declaredH,
                     const std::vector<std::string>& frames) {
    // Frames a.bmp and b.bmp declared as 32 by 24 give "2\n32\n24\na.bmp\nb.bmp\n".
    std::string info =
        std::to_string(frames.size()) + "\n" + std::to_string(declaredW) + "\n" + std::to_string(declaredH) + "\n";
    for (const std::string& frame : frames) {
        info += frame + "\n";
    }
    writeSpriteInfoText(programDir, kind, info);
}

void writeSpriteInfoText(const std::string& programDir, const std::string& kind, const std::string& text) {
    writeFile((kindDir(programDir, kind) / "info").string(), text);
}
