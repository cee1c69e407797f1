// datagen: draws and synthesises every picture and sound of the game into
// its data directory. Usage: datagen <source data dir> <output data dir> <font>
#include <cstdio>
#include <filesystem>
#include <string>

#include "outputs.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source data dir> <output data dir> <font file>\n", argv[0]);
        return 2;
    }
    const std::string infoRoot = argv[1];
    const std::string outDir = argv[2];
    const std::string fontPath = argv[3];
    std::filesystem::create_directories(outDir + "/sounds");
    writeScreensAndIcons(outDir, fontPath);
    writeSpriteSets(infoRoot, outDir);
    writeSounds(outDir);
    return 0;
}
