#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/players.h"

// The installed game is setgid games: it opens its shared table at start and
// gives the group up for good (test_platformAsRoot tries that as a setgid
// player). Run by anyone else, the platform changes nothing, and the table
// is the one beside the program.

namespace {

TEST(Platform, WithoutSetgidNothingChanges) {
    const GroupIds before = currentGroupIds();
    ASSERT_EQ(before.real, before.effective);
    ASSERT_EQ(before.real, before.saved);
    startPlatform();
    openSharedScoreFiles("/nonexistent/quarvex.scores", "/nonexistent/quarvex.scores.lock");
    EXPECT_EQ(currentGroupIds(), before) << describe(currentGroupIds());
    EXPECT_EQ(sharedScoreFiles(), nullptr) << "a table of the player's own is no shared one";
}

}  // namespace
