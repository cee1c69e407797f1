// What one player can do to the shared table of the installed game through
// the game itself: stop it while it saves, run it under a file-size limit,
// have its save fail after the write, or start it with the game's group as
// their own. Each time every other player's save must go on, the table must
// stay whole, and no score may stand in it twice. The saves are made by
// copies of the score driver made setgid, as the game is installed, and run
// with a player's ids; root only, skipped without.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/players.h"
#include "support/scoreDriverClient.h"
#include "support/scratchDir.h"

namespace {

constexpr mode_t setgidProgramMode = 02755;
// Well past the game's own second of patience for the lock, even on a
// loaded machine; a save that waits without bound never answers.
constexpr std::chrono::milliseconds savePatience{15000};
// Attempts at catching a saving driver with the lock in hand.
constexpr int stopAttempts = 5000;

int countOf(const std::string& text, const std::string& word) {
    std::istringstream words(text);
    int count = 0;
    for (std::string item; words >> item;) {
        count += item == word ? 1 : 0;
    }
    return count;
}

// True when /proc/locks shows `pid` holding the lock on the file `inode`.
bool holdsLock(pid_t pid, ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string owner = " " + std::to_string(pid) + " ";
    const std::string file = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("FLOCK") != std::string::npos && line.find(owner) != std::string::npos &&
            line.find(file) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class SharedTableAttacks : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to make a program setgid and run it as other users";
        }
        std::filesystem::create_directories(sharedDir);
        std::filesystem::create_directories(programDir);
        std::filesystem::copy_file(QUARVEX_SCORE_DRIVER, program);
        // The owner before the mode: a change of owner clears the setgid bit.
        giveToGameGroup(program, setgidProgramMode);
        giveToGameGroup(sharedDir, 0755);
        writeFile(table, tableOfAces());
        giveToGameGroup(table, 0664);
        writeFile(lock, "");
        giveToGameGroup(lock, 0660);
    }

    DriverLaunch asPlayer(uid_t user, gid_t group) const {
        DriverLaunch launch;
        launch.program = program;
        launch.player = DriverLaunch::Player{user, group};
        launch.sharedTable = table;
        launch.errorFile = scratch.path() + "/errors-" + std::to_string(user);
        return launch;
    }

    std::string errorsOf(uid_t user) const { return readFile(scratch.path() + "/errors-" + std::to_string(user)); }

    const ReachableScratchDir scratch{"attacks", true};
    const std::string sharedDir = scratch.path() + "/shared";
    const std::string programDir = scratch.path() + "/program";
    const std::string program = programDir + "/score_driver";
    const std::string table = sharedDir + "/quarvex.scores";
    const std::string lock = table + ".lock";
};

// Stopped with the lock in hand, as a player may stop their own game in
// the middle of a save: every other player's save gives up after a moment
// and keeps its score for the next one, which enters it once.
TEST_F(SharedTableAttacks, AGameStoppedWhileItHoldsTheLockFreezesNoOtherSave) {
    ScoreDriver holder(programDir, asPlayer(playerUser, playerGroup));
    ASSERT_EQ(holder.ask("load"), "loaded");
    const pid_t held = holder.processId();
    const ino_t lockInode = inodeOf(lock);
    bool caught = false;
    for (int attempt = 0; attempt < stopAttempts && !caught; ++attempt) {
        holder.send("step");
        // Each attempt lands a little later into the save than the last.
        std::this_thread::sleep_for(std::chrono::microseconds(attempt % 100 * 20));
        ASSERT_EQ(kill(held, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(held, &status, WUNTRACED), held);
        caught = holdsLock(held, lockInode);
        if (!caught) {
            ASSERT_EQ(kill(held, SIGCONT), 0);
            ASSERT_EQ(holder.readAnswer(savePatience).rfind("saving ", 0), 0u);
            ASSERT_EQ(holder.readAnswer(savePatience), "saved");
        }
    }
    ASSERT_TRUE(caught) << "the saving driver was never stopped with the lock in hand";

    ScoreDriver other(programDir, asPlayer(secondPlayerUser, secondPlayerGroup));
    ASSERT_EQ(other.ask("load"), "loaded");
    ASSERT_EQ(other.ask("insert 5000000"), "0");
    const auto start = std::chrono::steady_clock::now();
    other.send("save");
    EXPECT_EQ(other.readAnswer(savePatience), "saved");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the other player's save gave up after %.2f s\n", waited);
    EXPECT_EQ(countOf(readFile(table), "5000000"), 0) << "saved without the lock:\n" << readFile(table);
    EXPECT_NE(errorsOf(secondPlayerUser).find("Error loading high score file"), std::string::npos);

    holder.killAndCollect();
    EXPECT_EQ(other.ask("save"), "saved");
    EXPECT_EQ(countOf(readFile(table), "5000000"), 1) << readFile(table);
}

// RLIMIT_FSIZE outlives the exec of a setgid program: under a limit the
// table cannot take, no save writes a byte; under a soft limit alone, the
// game lifts it to the hard one and saves.
TEST_F(SharedTableAttacks, AFileSizeLimitLeavesTheTableWholeAndEachScoreOnce) {
    const std::string before = readFile(table);
    const rlim_t tooSmall = before.size() / 2;
    const struct {
        const char* label;
        rlimit limit;
        bool saves;
    } cases[] = {
        {"a hard limit", {tooSmall, tooSmall}, false},
        {"a soft limit", {tooSmall, RLIM_INFINITY}, true},
    };
    for (const auto& limited : cases) {
        SCOPED_TRACE(limited.label);
        writeFile(table, before);
        DriverLaunch launch = asPlayer(playerUser, playerGroup);
        launch.fileSizeLimit = limited.limit;
        // An error stream into a file would meet the limit itself.
        launch.errorFile.clear();
        ScoreDriver driver(programDir, launch);
        ASSERT_EQ(driver.ask("load"), "loaded");
        for (const char* score : {"950", "960"}) {
            ASSERT_EQ(driver.ask(std::string("insert ") + score), "0");
            ASSERT_EQ(driver.ask("save"), "saved");
        }
        const std::string after = readFile(table);
        if (limited.saves) {
            EXPECT_EQ(after.substr(0, after.find("ace3")), "ace1 960\nace2 950\n") << after;
            EXPECT_EQ(countOf(after, "950") + countOf(after, "960"), 2) << after;
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// A save whose write landed but whose sync failed has its scores in the
// table all the same: the next save must not enter them again.
TEST_F(SharedTableAttacks, AScoreWrittenBeforeAFailedSyncIsNotEnteredAgain) {
    ScoreDriver driver(programDir, asPlayer(playerUser, playerGroup));
    ASSERT_EQ(driver.ask("load"), "loaded");
    ASSERT_EQ(driver.ask("fail-at fsync"), "armed");
    ASSERT_EQ(driver.ask("insert 950"), "0");
    ASSERT_EQ(driver.ask("save"), "saved");
    ASSERT_EQ(driver.ask("insert 940"), "1");
    ASSERT_EQ(driver.ask("save"), "saved");
    const std::string after = readFile(table);
    EXPECT_EQ(countOf(after, "950"), 1) << after;
    EXPECT_EQ(countOf(after, "940"), 1) << after;
    EXPECT_NE(errorsOf(playerUser).find("Error loading high score file"), std::string::npos)
        << "a save not on disk was not reported";
}

// A player whose own group is the game's starts it with no change of group;
// the table is still the shared one, rewritten in place.
TEST_F(SharedTableAttacks, APlayerOfTheGameGroupSavesIntoTheSharedTable) {
    const ino_t inode = inodeOf(table);
    ScoreDriver driver(programDir, asPlayer(playerUser, gameGroup));
    ASSERT_EQ(driver.ask("load"), "loaded");
    ASSERT_EQ(driver.ask("table").substr(0, 8), "ace1 900");
    ASSERT_EQ(driver.ask("insert 950"), "0");
    ASSERT_EQ(driver.ask("save"), "saved");
    EXPECT_EQ(readFile(table).substr(0, 9), "ace1 950\n") << readFile(table);
    EXPECT_EQ(inodeOf(table), inode);
}

}  // namespace
