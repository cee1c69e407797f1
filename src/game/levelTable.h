#pragma once
#include <cstdint>
#include <vector>

// Every number that changes from level to level.
struct LevelRecord {
    int32_t alienCount;
    int32_t alienSpeed;
    int32_t dumbSpeed;
    int32_t dumbFrames;
    int32_t fireInterval;
};

inline constexpr int levelTableSize = 100;

extern std::vector<LevelRecord> levels;
extern const LevelRecord* currentLevel;
extern int levelNumber;

// Draws the levelTableSize records (one rand() each, in order) and points
// currentLevel at the first.
void buildLevelTable();
// The record after `record`; the last record is followed by itself, so play
// goes on past the last level without reading beyond the table.
const LevelRecord* nextLevelRecord(const LevelRecord* record);
