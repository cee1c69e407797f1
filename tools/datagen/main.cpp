// datagen: draws and synthesises every picture and sound of the game into
// its data directory. Usage: datagen <source data dir> <output data dir> <font>
// [<icon theme dir>]; with the last, also the desktop icons, kept out of
// the game's data so that an install does not ship them twice, and the
// browser version's app icons in its web/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/dataFileNames.h"
#include "desktopIcons.h"
#include "outputs.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <source data dir> <output data dir> <font file> [<icon theme dir>]\n",
                     argv[0]);
        return 2;
    }
    const std::string infoRoot = argv[1];
    const std::string outDir = argv[2];
    const std::string fontPath = argv[3];
    // First, so that no other art shifts the ids cairo writes into the SVG.
    if (argc == 5) {
        writeDesktopIcons(argv[4]);
        writeWebAppIcons(std::string(argv[4]) + "/web");
    }
    std::filesystem::create_directories(outDir + "/" + soundsDir);
    writeScreensAndIcons(outDir, fontPath);
    writeSpriteSets(infoRoot, outDir);
    writeSounds(outDir);
    return 0;
}
