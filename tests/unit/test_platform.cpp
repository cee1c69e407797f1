#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "assets/progdir.h"
#include "platform/platform.h"
#include "scores/highScores.h"
#include "support/sdlTestEnvironment.h"

// The installed game is setgid games: it must hold that group only while a
// ScoreFileAccess lives. A test binary cannot be setgid, but a root-run
// child can put itself in the same state with setresgid, become an ordinary
// user, and then meet the kernel's real permission checks.

namespace {

struct Groups {
    gid_t real;
    gid_t effective;
    gid_t saved;

    bool operator==(const Groups& other) const {
        return real == other.real && effective == other.effective && saved == other.saved;
    }
};

Groups kernelGroups() {
    Groups ids{};
    getresgid(&ids.real, &ids.effective, &ids.saved);
    return ids;
}

std::string describe(const Groups& ids) {
    return "(real " + std::to_string(ids.real) + ", effective " + std::to_string(ids.effective) + ", saved " +
           std::to_string(ids.saved) + ")";
}

// Ids no account uses: the kernel needs no names for them.
constexpr uid_t playerUser = 43210;
constexpr gid_t playerGroup = 43211;
constexpr gid_t gameGroup = 43212;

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

// Runs `body` in a child process; its return is empty on success or tells
// what went wrong. Returns that text, or why the child did not finish.
std::string runInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string failure = body();
        const bool sent = write(channel[1], failure.data(), failure.size()) == static_cast<ssize_t>(failure.size());
        _exit(sent && failure.empty() ? 0 : 1);
    }
    close(channel[1]);
    std::string failure;
    char buffer[512];
    ssize_t length;
    while ((length = read(channel[0], buffer, sizeof buffer)) > 0) {
        failure.append(buffer, static_cast<size_t>(length));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return failure + " (the child did not exit normally)";
    }
    return failure.empty() && WEXITSTATUS(status) != 0 ? "the child failed" : failure;
}

// As exec leaves a setgid games program run by a player.
std::string becomeSetgidPlayer() {
    if (setgroups(0, nullptr) != 0 || setresgid(playerGroup, gameGroup, gameGroup) != 0 ||
        setresuid(playerUser, playerUser, playerUser) != 0) {
        return std::string("cannot take the player's ids: ") + std::strerror(errno);
    }
    return "";
}

std::string expectState(const char* when, const Groups& expected, bool canWrite, const std::string& sharedDir) {
    const Groups seen = kernelGroups();
    if (!(seen == expected)) {
        return std::string(when) + ": groups " + describe(seen) + ", expected " + describe(expected);
    }
    if (canCreateIn(sharedDir) != canWrite) {
        return std::string(when) + (canWrite ? ": cannot" : ": can") + " create a file in the game group's directory";
    }
    return "";
}

// Owned by root and the game group with `mode`.
void giveToGameGroup(const std::string& path, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), 0, gameGroup), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

class PlatformAsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to take other users' ids";
        }
        sharedDir = makeScratchDir("platform-shared");
        programDir = makeScratchDir("platform-program");
        // The player reaches both through the build tree.
        ASSERT_EQ(chmod(programDir.c_str(), 0755), 0);
        giveToGameGroup(sharedDir, 0770);
    }

    std::string sharedDir;
    std::string programDir;
};

TEST(Platform, WithoutSetgidNothingChanges) {
    const Groups before = kernelGroups();
    ASSERT_EQ(before.real, before.effective);
    ASSERT_EQ(before.real, before.saved);
    startPlatform();
    EXPECT_EQ(kernelGroups(), before) << describe(kernelGroups());
    {
        const ScoreFileAccess access;
        EXPECT_EQ(kernelGroups(), before) << describe(kernelGroups());
    }
    EXPECT_EQ(kernelGroups(), before) << describe(kernelGroups());
}

TEST_F(PlatformAsRoot, GameGroupHeldOnlyWhileTheScoreFileIsOpen) {
    const std::string dir = sharedDir;
    const std::string failure = runInChild([&dir]() -> std::string {
        std::string failed = becomeSetgidPlayer();
        if (!failed.empty()) {
            return failed;
        }
        const Groups setgid{playerGroup, gameGroup, gameGroup};
        const Groups dropped{playerGroup, playerGroup, gameGroup};
        failed = expectState("as started", setgid, true, dir);
        if (failed.empty()) {
            startPlatform();
            failed = expectState("after startPlatform", dropped, false, dir);
        }
        for (int round = 0; round < 2 && failed.empty(); ++round) {
            {
                const ScoreFileAccess access;
                failed = expectState("while ScoreFileAccess lives", setgid, true, dir);
                if (failed.empty()) {
                    const ScoreFileAccess nested;
                    failed = expectState("with a second ScoreFileAccess inside", setgid, true, dir);
                }
                if (failed.empty()) {
                    failed = expectState("after the inner one ended", setgid, true, dir);
                }
            }
            if (failed.empty()) {
                failed = expectState("after ScoreFileAccess ended", dropped, false, dir);
            }
        }
        return failed;
    });
    EXPECT_EQ(failure, "");
}

// The real load and save, through a link beside a program the player cannot
// write, into a table only the game group can read or write.
TEST_F(PlatformAsRoot, SharedTableLoadsAndSavesOnlyThroughTheGroup) {
    const std::string table = sharedDir + "/quarvex.scores";
    std::string tableText;
    for (int place = 1; place <= highScoreCount; ++place) {
        tableText += "ace" + std::to_string(place) + " " + std::to_string(1000 - 100 * place) + "\n";
    }
    writeFile(table, tableText);
    giveToGameGroup(table, 0660);
    ASSERT_EQ(symlink(table.c_str(), (programDir + "/quarvex.scores").c_str()), 0);

    const std::string dir = sharedDir;
    const std::string program = programDir;
    const std::string failure = runInChild([&dir, &program]() -> std::string {
        std::string failed = becomeSetgidPlayer();
        if (!failed.empty()) {
            return failed;
        }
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
        return expectState("after the save", {playerGroup, playerGroup, gameGroup}, false, dir);
    });
    ASSERT_EQ(failure, "");
    const std::string saved = readFile(table);
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "ace1 950") << saved;
    struct stat status {};
    ASSERT_EQ(stat(table.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, gameGroup);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
}

}  // namespace
