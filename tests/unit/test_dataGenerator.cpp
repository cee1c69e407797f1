// The data generator: it lays out every file the game loads, and it is
// deterministic, so a rebuild never changes a byte of the game's data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/sdlTestEnvironment.h"

namespace fs = std::filesystem;

namespace {
// Runs the generator program twice into separate scratch directories, then compares every file it
// wrote, byte for byte, between the runs and with the data directory of the build. A second test
// looks only at that data directory, for a fixed list of names. Both tests depend on a finished
// build, since the generator and its earlier output are read from there.
const std::string buildDir = QUARVEX_BUILD_DIR;
const std::string generator = buildDir + "/tools/datagen";
const std::string fontFile = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraBI.ttf";

// Reads in binary so that bytes arrive unchanged. A file that cannot be opened yields an empty
// string, so a missing file shows up as a content mismatch.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every regular file under `root`, as paths relative to it.
std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root));
    // Directory iteration has no defined order; sorting lets two listings be compared with ==.
    std::sort(files.begin(), files.end());
    return files;
}

// The single quotes keep a path with spaces as one shell argument.
void runGenerator(const std::string& outDir) {
    const std::string command = "'" + generator + "' '" + QUARVEX_SOURCE_DIR + "/data' '" + outDir + "' '" + fontFile + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(DataGenerator, TwoRunsWriteTheSameBytesAsTheBuild) {
    const std::string first = makeScratchDir("datagen-first");
    const std::string second = makeScratchDir("datagen-second");
    runGenerator(first);
    runGenerator(second);
    const std::vector<fs::path> files = filesUnder(first);
    // Without a lower bound, a generator that wrote nothing would pass, as the loop below would
    // have no files to compare.
    ASSERT_GE(files.size(), 280u) << "every frame of the nine sets, and more";
    EXPECT_EQ(filesUnder(second), files);
    for (const fs::path& file : files) {
        const std::string bytes = contentOf(fs::path(first) / file);
        EXPECT_EQ(contentOf(fs::path(second) / file), bytes) << file << " differs between runs";
        // This goes one way: extra files in the build's directory go unnoticed.
        EXPECT_EQ(contentOf(fs::path(buildDir) / "data" / file), bytes) << file << " differs from the build's copy";
    }
}

TEST(DataGenerator, BuildLaysOutEveryFileTheGameLoads) {
    const fs::path data = fs::path(buildDir) / "data";
    const char* const files[] = {
        "starscape.png", "mainmenu.png", "h.png", "s.png", "VeraBI.ttf",
        "sounds/extrahealth.wav", "sounds/supershoot.wav", "sounds/hyperspace.wav", "sounds/excellentwork.wav",
        "sounds/gameover.wav", "sounds/hypersound.wav", "sounds/shot.wav", "sounds/tock.wav",
        "sounds/gamemusic.ogg", "sounds/menumusic.ogg",
    };
    for (const char* file : files) EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    const char* const kinds[] = {"ship", "thrustship", "bullet", "alien", "dumbalien",
                                 "alienbullet", "healthbonus", "shootbonus", "hyperbonus"};
    for (const char* kind : kinds) EXPECT_TRUE(fs::is_regular_file(data / "sprites" / kind / "info")) << kind;
    // The font is the game's own copy of Bitstream Vera, with its licence beside it.
    EXPECT_EQ(contentOf(data / "VeraBI.ttf"), contentOf(fontFile));
    // A missing licence file reads as empty text and fails here too.
    EXPECT_NE(contentOf(data / "VeraBI-COPYRIGHT.txt").find("Bitstream"), std::string::npos);
}
}  // namespace
