// The data generator: it lays out every file the game loads, and it is
// deterministic, so a rebuild never changes a byte of the game's data or
// of the desktop icons it draws beside it.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/dataFiles.h"
#include "assets/spriteKinds.h"
#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

namespace fs = std::filesystem;

namespace {
const std::string buildDir = QUARVEX_BUILD_DIR;
const std::string generator = QUARVEX_DATAGEN;

// The data goes to `outDir`/data and the icons to `outDir`/icons, as in the build tree.
void runGenerator(const std::string& outDir) {
    const std::string command = "'" + generator + "' '" + QUARVEX_SOURCE_DIR + "/data' '" + outDir + "/data' '" +
                                QUARVEX_FONT_FILE + "' '" + outDir + "/icons'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

const int iconSizes[] = {16, 32, 48, 64, 128, 256};

fs::path iconFile(const fs::path& root, int size) {
    const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
    return root / "icons/hicolor" / sizeDir / "apps/io.github.quarvex.Quarvex.png";
}

SDL_Color rgbaAt(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_Color colour{};
    SDL_GetRGBA(pixel, surface->format, &colour.r, &colour.g, &colour.b, &colour.unused);
    return colour;
}

TEST(DataGenerator, TwoRunsWriteTheSameBytesAsTheBuild) {
    const std::string first = makeScratchDir("datagen-first");
    const std::string second = makeScratchDir("datagen-second");
    runGenerator(first);
    runGenerator(second);
    const std::vector<fs::path> files = filesUnder(first);
    ASSERT_GE(files.size(), 287u) << "every frame of the nine sets, the seven icons, and more";
    EXPECT_EQ(filesUnder(second), files);
    for (const fs::path& file : files) {
        const std::string bytes = readFile(fs::path(first) / file);
        EXPECT_EQ(readFile(fs::path(second) / file), bytes) << file << " differs between runs";
        EXPECT_EQ(readFile(fs::path(buildDir) / file), bytes) << file << " differs from the build's copy";
    }
}

// A desktop icon is a dark rounded tile with the glowing ship on it: clear
// corners so it sits on any panel, a solid tile, and enough of the ship's
// bright cyan to tell it at every size, 16 px too.
TEST(DataGenerator, IconsShowTheShipOnARoundedTileAtEverySize) {
    for (const int size : iconSizes) {
        SCOPED_TRACE(size);
        SDL_Surface* icon = IMG_Load(iconFile(buildDir, size).c_str());
        ASSERT_NE(icon, nullptr) << IMG_GetError();
        ASSERT_EQ(icon->w, size);
        ASSERT_EQ(icon->h, size);
        ASSERT_NE(icon->format->Amask, 0u) << "the icon needs its alpha";
        const int last = size - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(rgbaAt(icon, x, y).unused, 0) << "corner " << x << "," << y << " is not clear";
        int opaque = 0, cyan = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const SDL_Color c = rgbaAt(icon, x, y);
                opaque += c.unused > 128;
                cyan += c.unused > 128 && c.b > 200 && c.g > 160 && c.r < c.g - 40;
            }
        const double area = static_cast<double>(size) * size;
        // The rounded tile covers 85% of the square; the ship 6 to 10% of it.
        EXPECT_GT(opaque / area, 0.8) << "the tile fills the icon";
        EXPECT_GT(cyan / area, 0.04) << "the ship's cyan shows";
        SDL_FreeSurface(icon);
    }
}

TEST(DataGenerator, BuildLaysOutEveryFileTheGameLoads) {
    const fs::path data = fs::path(buildDir) / "data";
    std::vector<std::string> files = {backgroundFile, menuImageFile, hyperIconFile, shotIconFile, fontFile};
    for (const ChunkFile& file : chunkFiles) files.push_back(std::string(soundsDir) + file.name);
    for (const MusicFile& file : musicFiles) files.push_back(std::string(soundsDir) + file.name);
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    for (const SpriteKind& kind : spriteKinds) {
        EXPECT_TRUE(fs::is_regular_file(data / "sprites" / kind.name / "info")) << kind.name;
    }
    // The font is the game's own copy of Bitstream Vera, with its licence beside it.
    EXPECT_EQ(readFile(data / fontFile), readFile(QUARVEX_FONT_FILE));
    EXPECT_NE(readFile(data / "VeraBI-COPYRIGHT.txt").find("Bitstream"), std::string::npos);
}
}  // namespace
