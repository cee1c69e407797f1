#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/progdir.h"
#include "platform/platform.h"
#include "scores/highScores.h"
#include "support/players.h"
#include "support/scratchDir.h"

// The installed game is setgid games: it must open its shared table and the
// lock at start, give the group up for good, and save only through those
// files, leaving the shared table the game's. A test binary cannot be
// setgid, but a root-run child can put itself in the same state with
// setresgid, become an ordinary user, and then meet the kernel's real
// permission checks. Every test here needs root and skips without it, which
// ctest reports.

namespace {

// True when a new file can be made in `dir`, which only the game group may write.
bool canCreateIn(const std::string& dir) {
    const std::string probe = dir + "/probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string becomeTheSetgidPlayer() { return becomeSetgidPlayer(playerUser, playerGroup, gameGroup); }

std::string expectState(const char* when, const GroupIds& expected, bool canWrite, const std::string& sharedDir) {
    const GroupIds seen = currentGroupIds();
    if (!(seen == expected)) {
        return std::string(when) + ": groups " + describe(seen) + ", expected " + describe(expected);
    }
    if (canCreateIn(sharedDir) != canWrite) {
        return std::string(when) + (canWrite ? ": cannot" : ": can") +
               " create a file in the game group's directory";
    }
    return "";
}

// "uid:gid mode" as stat sees it.
std::string ownerAndMode(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "<none>";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", static_cast<unsigned>(status.st_uid),
                  static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PlatformAsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to take other users' ids";
        }
        std::filesystem::create_directories(sharedDir);
        std::filesystem::create_directories(programDir);
        giveToGameGroup(sharedDir, 0770);
    }

    // The player reaches both wherever the clone lives.
    const ReachableScratchDir scratch{"platform"};
    const std::string sharedDir = scratch.path() + "/shared";
    const std::string programDir = scratch.path() + "/program";
};

// As the install lays it out: root's and the game group's, the table for
// every player to read, the lock for none.
void installSharedFiles(const std::string& table, const std::string& text) {
    writeFile(table, text);
    giveToGameGroup(table, 0664);
    writeFile(table + ".lock", "");
    giveToGameGroup(table + ".lock", 0660);
}

TEST_F(PlatformAsRoot, TheGameGroupIsGivenUpForGoodOnceTheSharedFilesAreOpen) {
    const std::string table = sharedDir + "/quarvex.scores";
    installSharedFiles(table, tableOfAces());
    const std::string dir = sharedDir;
    const std::string failure = runInChild([&dir, &table]() -> std::string {
        std::string failed = becomeTheSetgidPlayer();
        if (!failed.empty()) {
            return failed;
        }
        const GroupIds player{playerGroup, playerGroup, playerGroup};
        failed = expectState("as started", {playerGroup, gameGroup, gameGroup}, true, dir);
        if (failed.empty()) {
            openSharedScoreFiles(table.c_str(), (table + ".lock").c_str());
            failed = expectState("after the opens", player, false, dir);
        }
        if (failed.empty()) {
            startPlatform();
            failed = expectState("after startPlatform", player, false, dir);
        }
        const SharedScoreFiles* files = sharedScoreFiles();
        if (failed.empty() && (files == nullptr || files->table < 0 || files->lock < 0)) {
            failed = "the shared files were not kept open";
        }
        if (failed.empty() && (setegid(gameGroup) == 0 || setresgid(-1, gameGroup, -1) == 0)) {
            failed = "the game group could be taken back";
        }
        return failed;
    });
    EXPECT_EQ(failure, "");
}

// The real load and save, through the files opened at start, of a table in
// a directory only the game group can even enter.
TEST_F(PlatformAsRoot, SharedTableLoadsAndSavesThroughTheFilesOpenedAtStart) {
    const std::string table = sharedDir + "/quarvex.scores";
    installSharedFiles(table, tableOfAces());
    const ino_t inode = inodeOf(table);

    const std::string dir = sharedDir;
    const std::string program = programDir;
    const std::string failure = runInChild([&dir, &program, &table]() -> std::string {
        std::string failed = becomeTheSetgidPlayer();
        if (!failed.empty()) {
            return failed;
        }
        openSharedScoreFiles(table.c_str(), (table + ".lock").c_str());
        startPlatform();
        setProgramDir(program);
        loadHighScores();
        if (std::string(highScores[0]->name) != "ace1" || highScores[0]->score != 900) {
            return "the table was not loaded: first entry " + std::string(highScores[0]->name) + " " +
                   std::to_string(highScores[0]->score);
        }
        if (insertHighScore(950) != 0) {
            return "950 did not take the first place";
        }
        saveHighScores();
        return expectState("after the save", {playerGroup, playerGroup, playerGroup}, false, dir);
    });
    ASSERT_EQ(failure, "");
    const std::string saved = readFile(table);
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "ace1 950") << saved;
    EXPECT_EQ(ownerAndMode(table), "0:" + std::to_string(gameGroup) + " 0664");
    EXPECT_EQ(inodeOf(table), inode) << "the table was replaced, not rewritten";
    EXPECT_EQ(namesIn(sharedDir), (std::vector<std::string>{"quarvex.scores", "quarvex.scores.lock"}));
}

// The shared directory as the install lays it out, the table root:games
// 0664, its lock root:games 0660 and a link to the table beside the program,
// but the directory group-writable (2775) as earlier installs made it: the
// install's 0755 would keep files out by itself, and here only the game's
// own rule may.
class SharedTableAsRoot : public PlatformAsRoot {
protected:
    void SetUp() override {
        PlatformAsRoot::SetUp();
        if (IsSkipped()) {
            return;
        }
        giveToGameGroup(sharedDir, 02775);
    }

    void installTable(const std::string& text) {
        writeFile(table, text);
        giveToGameGroup(table, 0664);
    }

    void installLock() {
        writeFile(lock, "");
        giveToGameGroup(lock, 0660);
    }

    const std::string table = sharedDir + "/quarvex.scores";
    const std::string lock = table + ".lock";
    const std::string tableOwnerAndMode = "0:" + std::to_string(gameGroup) + " 0664";
};

// What a setgid player's game does: open the shared files, load, offer
// `score`, save.
std::string playAsSetgidPlayer(uid_t user, gid_t group, const std::string& programDir, const std::string& table,
                               int32_t score) {
    std::string failed = becomeSetgidPlayer(user, group, gameGroup);
    if (!failed.empty()) {
        return failed;
    }
    openSharedScoreFiles(table.c_str(), (table + ".lock").c_str());
    startPlatform();
    setProgramDir(programDir);
    loadHighScores();
    insertHighScore(score);
    saveHighScores();
    return "";
}

struct SetgidSave {
    const char* label;
    std::optional<std::string> table;  // none: there is no table
    off_t sparseSize;                  // the table grown to this size with a hole, or 0
    bool lockFile;
    std::optional<std::string> saved;  // the table after a game scoring 950
};

std::string withFirst(const std::string& line, const std::string& rest) { return line + "\n" + rest; }

const std::string aceTableAfter950 = [] {
    std::string text = "ace1 950\n";
    for (int place = 2; place <= highScoreCount; ++place) {
        text += "ace" + std::to_string(place) + " " + std::to_string(1100 - 100 * place) + "\n";
    }
    return text;
}();

const std::string sevenEmpty = "empty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\n";

const std::vector<SetgidSave> setgidSaves = {
    {"a table read whole", tableOfAces(), 0, true, aceTableAfter950},
    {"a table read in part is saved over without a backup", std::string("a 5\nJohn Smith 400\nb 3\n"), 0, true,
     withFirst("a 950", "empty 5\nempty 0\n" + sevenEmpty)},
    {"a table of 1 GiB is read as far as a table goes and cut to the new one", tableOfAces(), off_t(1) << 30, true,
     aceTableAfter950},
    {"without a lock file nothing is saved", tableOfAces(), 0, false, tableOfAces()},
    {"without a table the save makes none", std::nullopt, 0, true, std::nullopt},
};

// In place, under the lock the install made, and nothing new in the
// directory: not a temporary file, not a backup, not a lock file.
TEST_F(SharedTableAsRoot, ASetgidSaveRewritesTheTableInPlaceAndMakesNoFile) {
    for (const SetgidSave& save : setgidSaves) {
        SCOPED_TRACE(save.label);
        std::filesystem::remove(table);
        std::filesystem::remove(lock);
        if (save.table) {
            installTable(*save.table);
            if (save.sparseSize > 0) {
                ASSERT_EQ(truncate(table.c_str(), save.sparseSize), 0);
            }
        }
        if (save.lockFile) {
            installLock();
        }
        const std::vector<std::string> namesBefore = namesIn(sharedDir);
        const ino_t inode = inodeOf(table);

        const std::string program = programDir;
        const std::string tablePath = table;
        EXPECT_EQ(runInChild([&program, &tablePath] {
                      return playAsSetgidPlayer(playerUser, playerGroup, program, tablePath, 950);
                  }),
                  "");

        EXPECT_EQ(namesIn(sharedDir), namesBefore);
        if (save.saved) {
            EXPECT_EQ(readFile(table), *save.saved);
            EXPECT_EQ(ownerAndMode(table), tableOwnerAndMode);
            EXPECT_EQ(inodeOf(table), inode) << "the table was replaced, not rewritten";
        }
        if (save.lockFile) {
            EXPECT_EQ(ownerAndMode(lock), "0:" + std::to_string(gameGroup) + " 0660");
        }
    }
}

// Anything at the table's or the lock's name but the file the install made,
// as a player of the group-writable layouts of old could leave it: the game
// still plays, says why, and saves nothing; a FIFO does not hold it up, and
// a link leads it nowhere.
struct OddFile {
    const char* label;
    bool atLock;
    std::function<void(const std::string& path, const std::string& outside)> plant;
};

const std::vector<OddFile> oddFiles = {
    {"a link to a file of the group's", false,
     [](const std::string& path, const std::string& outside) { symlink(outside.c_str(), path.c_str()); }},
    {"a FIFO", false, [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0664); }},
    {"a directory", false, [](const std::string& path, const std::string&) { mkdir(path.c_str(), 0775); }},
    {"a second name for a file of the group's", false,
     [](const std::string& path, const std::string& outside) { link(outside.c_str(), path.c_str()); }},
    {"the table open to every player", false, [](const std::string& path, const std::string&) {
         writeFile(path, tableOfAces());
         giveToGameGroup(path, 0666);
     }},
    {"a player's own table", false,
     [](const std::string& path, const std::string&) {
         writeFile(path, tableOfAces());
         ASSERT_EQ(chown(path.c_str(), playerUser, gameGroup), 0);
         ASSERT_EQ(chmod(path.c_str(), 0664), 0);
     }},
    {"a link at the lock's name", true,
     [](const std::string& path, const std::string& outside) { symlink(outside.c_str(), path.c_str()); }},
    {"a FIFO at the lock's name", true, [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0660); }},
    {"the lock open to every player", true, [](const std::string& path, const std::string&) {
         writeFile(path, "");
         giveToGameGroup(path, 0666);
     }},
};

TEST_F(SharedTableAsRoot, AnOddFileAtASharedNameIsNeitherFollowedNorWaitedOnNorSavedTo) {
    const std::string outside = scratch.path() + "/outside";
    const std::string errors = scratch.path() + "/errors";
    for (const OddFile& odd : oddFiles) {
        SCOPED_TRACE(odd.label);
        for (const std::string& name : {table, lock, outside}) {
            std::filesystem::remove_all(name);
        }
        writeFile(outside, "outside 1\n");
        giveToGameGroup(outside, 0664);
        installTable(tableOfAces());
        installLock();
        const std::string planted = odd.atLock ? lock : table;
        std::filesystem::remove(planted);
        odd.plant(planted, outside);
        const bool tableIsAFile = std::filesystem::is_regular_file(std::filesystem::symlink_status(table));
        const std::string tableBefore = tableIsAFile ? readFile(table) : "";

        const std::string program = programDir;
        const std::string tablePath = table;
        const std::string errorPath = errors;
        const std::string failure = runInChild([&]() -> std::string {
            const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (error < 0 || dup2(error, STDERR_FILENO) < 0) {
                return "cannot catch the error stream";
            }
            // A hang ends the child, which the test then reports.
            alarm(20);
            std::string failed = playAsSetgidPlayer(playerUser, playerGroup, program, tablePath, 950);
            if (failed.empty() && !(currentGroupIds() == GroupIds{playerGroup, playerGroup, playerGroup})) {
                failed = "the group is still held: " + describe(currentGroupIds());
            }
            return failed;
        });
        EXPECT_EQ(failure, "");
        EXPECT_NE(readFile(errors).find(planted), std::string::npos)
            << "the game did not say why it does not use " << planted << ": " << readFile(errors);
        EXPECT_EQ(readFile(outside), "outside 1\n");
        EXPECT_EQ(ownerAndMode(outside), "0:" + std::to_string(gameGroup) + " 0664");
        if (tableIsAFile) {
            EXPECT_EQ(readFile(table), tableBefore);
        }
    }
}

// Whatever the player tries without the game: write the table, take it
// away, lock it for ever, or leave a file of their own beside it.
std::string playerCannotTouch(const std::string& table, const std::string& lock, const std::string& dir) {
    std::string failed;
    const auto refuses = [&failed](const char* what, int result) {
        if (result >= 0) {
            failed += std::string(what) + " works; ";
        } else if (errno != EACCES && errno != EPERM) {
            failed += std::string(what) + " fails for another reason: " + std::strerror(errno) + "; ";
        }
        if (result > 0) {
            close(result);
        }
    };
    refuses("opening the table for writing", open(table.c_str(), O_WRONLY));
    refuses("changing the table's mode", chmod(table.c_str(), 0));
    refuses("opening the lock file", open(lock.c_str(), O_RDONLY));
    refuses("making a file in the shared directory", open((dir + "/mine").c_str(), O_WRONLY | O_CREAT, 0666));
    const int readable = open(table.c_str(), O_RDONLY);
    if (readable < 0) {
        failed += "the table cannot be read; ";
    } else {
        close(readable);
    }
    return failed;
}

// Two players, each scoring in turn: the second sees the first one's score,
// both scores stay, and after each save neither can touch the table.
TEST_F(SharedTableAsRoot, TwoPlayersShareTheTableAndNeitherCanTouchIt) {
    installTable(tableOfAces());
    installLock();
    const ino_t inode = inodeOf(table);
    const std::string program = programDir;
    const std::string dir = sharedDir;
    const std::string tablePath = table;
    const std::string lockPath = lock;
    const struct {
        uid_t user;
        gid_t group;
        int32_t score;
        const char* firstRowSeen;
    } players[] = {{playerUser, playerGroup, 950, "ace1 900"},
                   {secondPlayerUser, secondPlayerGroup, 850, "ace1 950"}};
    for (const auto& player : players) {
        SCOPED_TRACE("player " + std::to_string(player.user));
        const std::string failure = runInChild([&]() -> std::string {
            std::string failed = becomeSetgidPlayer(player.user, player.group, gameGroup);
            if (!failed.empty()) {
                return failed;
            }
            openSharedScoreFiles(tablePath.c_str(), lockPath.c_str());
            startPlatform();
            setProgramDir(program);
            loadHighScores();
            const std::string firstRow =
                std::string(highScores[0]->name) + " " + std::to_string(highScores[0]->score);
            if (firstRow != player.firstRowSeen) {
                return "the game shows " + firstRow + " first, not " + player.firstRowSeen;
            }
            insertHighScore(player.score);
            saveHighScores();
            return playerCannotTouch(tablePath, lockPath, dir);
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ownerAndMode(table), tableOwnerAndMode);
        EXPECT_EQ(inodeOf(table), inode);
        EXPECT_EQ(namesIn(sharedDir), (std::vector<std::string>{"quarvex.scores", "quarvex.scores.lock"}));
    }
    const std::string saved = readFile(table);
    EXPECT_EQ(saved.substr(0, saved.find("ace4")), "ace1 950\nace2 900\nace3 850\n") << saved;
}

}  // namespace
