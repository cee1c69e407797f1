/*
 * Builds the table of level settings and steps through it. Only the alien count is random; the
 * other numbers follow from the record's index. currentLevel points into the vector, so the table
 * must not be resized while that pointer is in use.
 */
#include "game/levelTable.h"

#include <cstdlib>

namespace {
constexpr int32_t minAliens = 3;
constexpr int32_t alienCountSpread = 10;  // a count is minAliens plus a draw below this
constexpr int32_t levelsPerSpeedStep = 10;
constexpr int32_t firstDumbSpeed = 6;
constexpr int32_t dumbRollFrames = 50;
constexpr int32_t firstFireInterval = 250;
constexpr int32_t fireIntervalStep = 5;
}  // namespace

std::vector<LevelRecord> levels;
const LevelRecord* currentLevel = nullptr;
int levelNumber = 1;

void buildLevelTable() {
    levels.clear();
    levels.reserve(levelTableSize);
    for (int32_t i = 0; i < levelTableSize; ++i) {
        const int r = std::rand();
        // For index 25 and a draw of 17: 10 aliens, speeds 3 and 8, fire interval 125. Counts run
        // from 3 to 12.
        levels.push_back(LevelRecord{r % alienCountSpread + minAliens, i / levelsPerSpeedStep + 1,
                                     i / levelsPerSpeedStep + firstDumbSpeed, dumbRollFrames,
                                     firstFireInterval - fireIntervalStep * i});
    }
    // Set after the loop, once the records are in their final place.
    currentLevel = &levels.front();
}

// The record must lie inside the table, because the next one is found by pointer arithmetic.
const LevelRecord* nextLevelRecord(const LevelRecord* record) {
    return record == &levels.back() ? record : record + 1;
}
