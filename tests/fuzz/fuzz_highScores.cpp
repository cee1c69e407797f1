// Any score file, once read, offered a score and saved, must read back as the
// very table that was saved.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/progdir.h"
#include "scores/highScores.h"
#include "support/scratchDir.h"

namespace {

// Offered when the input is too short to give a score of its own.
constexpr int32_t fallbackScore = 500;

struct Entry {
    std::string name;
    int32_t score;
    bool operator==(const Entry& other) const { return name == other.name && score == other.score; }
};

std::vector<Entry> currentTable() {
    std::vector<Entry> table;
    for (const HighScore* entry : highScores) {
        table.push_back({entry->name, entry->score});
    }
    return table;
}

// The last four bytes, little-endian, so the mutator steers the score and the
// table text separately.
int32_t offeredScore(const uint8_t* data, size_t size) {
    if (size < sizeof(uint32_t)) {
        return fallbackScore;
    }
    uint32_t bits = 0;
    for (size_t i = 0; i < sizeof(uint32_t); ++i) {
        bits |= static_cast<uint32_t>(data[size - sizeof(uint32_t) + i]) << (8 * i);
    }
    int32_t score;
    std::memcpy(&score, &bits, sizeof(score));
    return score;
}

void printTable(const char* title, const std::vector<Entry>& table) {
    std::fprintf(stderr, "%s\n", title);
    for (const Entry& entry : table) {
        std::fprintf(stderr, "  [");
        for (unsigned char c : entry.name) {
            std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
        }
        std::fprintf(stderr, "] %d\n", entry.score);
    }
}

const std::string& scratchDir() {
    static const std::string dir = makeMemoryScratchDir("fuzz_highScores");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The saver may leave a backup and a lock beside the table: none may
    // carry over into the next input.
    emptyDir(scratchDir());
    setProgramDir(scratchDir());
    writeFile(resolvePath(highScoreFile), std::string(reinterpret_cast<const char*>(data), size));

    loadHighScores();
    insertHighScore(offeredScore(data, size));
    saveHighScores();
    const std::vector<Entry> saved = currentTable();

    loadHighScores();
    const std::vector<Entry> readBack = currentTable();
    if (!(readBack == saved)) {
        printTable("table saved:", saved);
        printTable("table read back:", readBack);
        __builtin_trap();
    }
    return 0;
}
