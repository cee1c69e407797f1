// Rewrites the expected file of every golden replay in tests/games/replays from
// its script, after an intended change of the rules: `make goldens` runs it
// and then test_replay, which checks that each replay still shows its point.
// Review the diff before committing it. Not a test: ctest never runs it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "support/replay.h"
#include "support/scratchDir.h"

int main() {
    const std::filesystem::path replays = replayDir;
    int written = 0;
    try {
        for (const auto& entry : std::filesystem::directory_iterator(replays)) {
            if (entry.path().extension() != ".script") continue;
            std::filesystem::path expected = entry.path();
            expected.replace_extension(".expected");
            writeFile(expected.string(),
                      goldenText(runReplay(parseReplayScript(readFile(entry.path().string())))));
            std::printf("rewrote %s\n", expected.filename().c_str());
            ++written;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rewrite_goldens: %s\n", error.what());
        return 1;
    }
    return written > 0 ? 0 : 1;
}
