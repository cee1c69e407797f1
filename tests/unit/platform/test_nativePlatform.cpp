#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/players.h"

// The installed game is setgid games: it must hold that group only while a
// ScoreFileAccess lives (test_platformAsRoot tries that as a setgid player).
// Run by anyone else, the platform changes nothing.

namespace {

TEST(Platform, WithoutSetgidNothingChanges) {
    const GroupIds before = currentGroupIds();
    ASSERT_EQ(before.real, before.effective);
    ASSERT_EQ(before.real, before.saved);
    startPlatform();
    EXPECT_EQ(currentGroupIds(), before) << describe(currentGroupIds());
    {
        const ScoreFileAccess access;
        EXPECT_EQ(currentGroupIds(), before) << describe(currentGroupIds());
        EXPECT_FALSE(access.sharedTable()) << "a table of the player's own is no shared one";
    }
    EXPECT_EQ(currentGroupIds(), before) << describe(currentGroupIds());
}

}  // namespace
