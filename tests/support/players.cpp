/*
 * Lets a test that runs as root find out what an ordinary player may do. The test makes a
 * directory other users can enter, hands files in it to the game group, and calls
 * becomeSetgidPlayer inside runInChild. The change of ids then dies with the child, and the parent
 * keeps its rights and receives the outcome as text.
 */
#include "support/players.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr const char* scratchBases[] = {"/var/tmp", "/tmp"};
constexpr mode_t reachableMode = 0755;

bool suitableBase(const char* base, bool setgidHonoured) {
    struct stat status;
    // The execute bit for others is what lets an unrelated user pass through a directory.
    if (stat(base, &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
        return false;
    }
    struct statvfs filesystem;
    // The mount flags are looked up only when setgid matters; a nosuid mount would ignore the bit
    // when a program is started.
    return !setgidHonoured || (statvfs(base, &filesystem) == 0 && (filesystem.f_flag & ST_NOSUID) == 0);
}

}  // namespace

ReachableScratchDir::ReachableScratchDir(const std::string& purpose, bool setgidHonoured) : owner(getpid()) {
    for (const char* base : scratchBases) {
        if (!suitableBase(base, setgidHonoured)) {
            continue;
        }
        std::string pattern = std::string(base) + "/quarvex-" + purpose + "-XXXXXX";
        // mkdtemp writes the final name over the X's and creates the directory with mode 0700,
        // hence the chmod.
        if (mkdtemp(pattern.data()) != nullptr && chmod(pattern.c_str(), reachableMode) == 0) {
            dir = pattern;
            return;
        }
    }
    throw std::runtime_error(std::string("no directory other users can enter") +
                             (setgidHonoured ? " on a filesystem that honours setgid" : "") +
                             " under /var/tmp or /tmp");
}

ReachableScratchDir::~ReachableScratchDir() {
    if (getpid() == owner) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

GroupIds currentGroupIds() {
    GroupIds ids{};
    getresgid(&ids.real, &ids.effective, &ids.saved);
    return ids;
}

std::string describe(const GroupIds& ids) {
    return "(real " + std::to_string(ids.real) + ", effective " + std::to_string(ids.effective) + ", saved " +
           std::to_string(ids.saved) + ")";
}

std::string runInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string failure = body();
        const bool sent =
            write(channel[1], failure.data(), failure.size()) == static_cast<ssize_t>(failure.size());
        // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
        // from its parent.
        _exit(sent && failure.empty() ? 0 : 1);
    }
    // While the parent held its own write end open, read would never report the end of the data.
    // Reading comes before waitpid, since a child with a long text would block on a full pipe.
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

std::string becomeSetgidPlayer(uid_t user, gid_t group, gid_t game) {
    // The user id changes last, because without root the process could no longer set its groups.
    // For group 43211 and game 43212 the real group is 43211, the effective and saved ones 43212.
    if (setgroups(0, nullptr) != 0 || setresgid(group, game, game) != 0 || setresuid(user, user, user) != 0) {
        return std::string("cannot take the player's ids: ") + std::strerror(errno);
    }
    return "";
}

void giveToGameGroup(const std::string& path, mode_t mode) {
    if (chown(path.c_str(), 0, gameGroup) != 0 || chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot give " + path + " to the game group: " + std::strerror(errno));
    }
}

ino_t inodeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

std::string tableOfAces() {
    std::string text;
    for (int place = 1; place <= 10; ++place) {
        text += "ace" + std::to_string(place) + " " + std::to_string(1000 - 100 * place) + "\n";
    }
    return text;
}
