/*
 * Checks the table of level records that buildLevelTable fills and the step from one record to the
 * next. The alien counts come from std::rand, so each test seeds the generator before building.
 * The table and currentLevel are global, and every build starts currentLevel at the first record
 * again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "game/levelTable.h"

namespace {

struct LevelCase {
    int level;
    int32_t alienSpeed;
    int32_t dumbSpeed;
    int32_t fireInterval;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << "level " << c.level; }

class LevelTableTest : public ::testing::TestWithParam<LevelCase> {
protected:
    // Builds the table once for the whole suite, which is enough because the cases just read it.
    static void SetUpTestSuite() {
        std::srand(seed);
        buildLevelTable();
    }
    static constexpr unsigned seed = 20240611;
};

TEST_P(LevelTableTest, RecordHoldsTheLevelsNumbers) {
    const LevelCase& c = GetParam();
    ASSERT_EQ(levels.size(), 100u);
    // Levels count from 1 and the table from 0, so level 100 is levels[99].
    const LevelRecord& record = levels[c.level - 1];
    EXPECT_EQ(record.alienSpeed, c.alienSpeed);
    EXPECT_EQ(record.dumbSpeed, c.dumbSpeed);
    EXPECT_EQ(record.dumbFrames, 50);
    EXPECT_EQ(record.fireInterval, c.fireInterval);
    EXPECT_GE(record.alienCount, 3);
    EXPECT_LE(record.alienCount, 12);
}

// The values sit at the steps of the formulas. alienSpeed is (level - 1) / 10 + 1 in whole
// numbers, dumbSpeed is 5 more, and fireInterval is 255 - 5 * level, which reaches 0 at level 51
// and goes negative after it: 255 - 260 = -5 at level 52.
INSTANTIATE_TEST_SUITE_P(Levels, LevelTableTest,
                         ::testing::Values(LevelCase{1, 1, 6, 250}, LevelCase{10, 1, 6, 205},
                                           LevelCase{11, 2, 7, 200}, LevelCase{50, 5, 10, 5},
                                           LevelCase{51, 6, 11, 0}, LevelCase{52, 6, 11, -5},
                                           LevelCase{100, 10, 15, -245}));

// The alien counts are the first hundred draws after seeding, one per level
// in level order.
TEST(LevelTable, AlienCountsAreTheFirstDrawsAfterSeeding) {
    for (const unsigned seed : {1u, 7u, 123456789u}) {
        std::srand(seed);
        int draws[levelTableSize];
        for (int& draw : draws) draw = std::rand();

        // Seeding again replays the sequence just recorded, so record i must have used draws[i]. A
        // draw of 27 gives 27 % 10 + 3 = 10 aliens.
        std::srand(seed);
        buildLevelTable();
        ASSERT_EQ(levels.size(), static_cast<size_t>(levelTableSize));
        EXPECT_EQ(currentLevel, &levels.front());
        for (int i = 0; i < levelTableSize; ++i) {
            EXPECT_EQ(levels[i].alienCount, draws[i] % 10 + 3) << "seed " << seed << ", level " << i + 1;
        }
    }
}

// Walking the table from level 1 meets every record once, then stays on the
// last one instead of running off the end.
TEST(LevelTable, NextRecordWalksInOrderAndStaysOnTheLast) {
    std::srand(99);
    buildLevelTable();
    const LevelRecord* record = currentLevel;
    for (int i = 1; i < levelTableSize; ++i) {
        record = nextLevelRecord(record);
        ASSERT_EQ(record, &levels[i]);
    }
    EXPECT_EQ(nextLevelRecord(record), &levels.back());
    EXPECT_EQ(nextLevelRecord(nextLevelRecord(record)), &levels.back());
}

}  // namespace
