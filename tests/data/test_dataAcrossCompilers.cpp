// The data generator built by the other compiler (clang++ beside g++) writes
// every file byte for byte as the build's own generator did: nothing in the
// drawing or the synthesis may hang on which compiler built it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

namespace fs = std::filesystem;

namespace {
const fs::path builtData = fs::path(QUARVEX_BUILD_DIR) / "data";

TEST(DataAcrossCompilers, TheOtherCompilersGeneratorWritesTheBuildsBytes) {
    const fs::path out = fs::path(makeScratchDir("datagen-othercompiler")) / "data";
    const std::string command = std::string("'") + QUARVEX_OTHER_DATAGEN + "' '" + QUARVEX_SOURCE_DIR +
                                "/data' '" + out.string() + "' '" + QUARVEX_FONT_FILE + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<fs::path> files = filesUnder(out);
    ASSERT_GE(files.size(), 280u) << "every frame of the nine sets, and more";
    int differing = 0;
    for (const fs::path& file : files) {
        const bool same = readFile(out / file) == readFile(builtData / file);
        EXPECT_TRUE(same) << file << " differs from the build's copy";
        differing += !same;
    }
    EXPECT_EQ(differing, 0) << "of " << files.size() << " files";
}
}  // namespace
