#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

// What a player's permissions allow is tried for real: root, in a child
// process, takes the ids of an ordinary user and meets the kernel's checks.

// Ids no account uses: the kernel needs no names for them.
inline constexpr uid_t playerUser = 43210;
inline constexpr gid_t playerGroup = 43211;
inline constexpr uid_t secondPlayerUser = 43220;
inline constexpr gid_t secondPlayerGroup = 43221;
// The group a shared game is installed setgid to.
inline constexpr gid_t gameGroup = 43212;

// A fresh directory of this process's own that other users can enter (mode
// 0755), under /var/tmp or /tmp whatever the clone's own directory allows;
// with `setgidHonoured`, only on a filesystem not mounted nosuid. Removed
// with everything in it when the object goes. Throws when there is none.
class ReachableScratchDir {
public:
    explicit ReachableScratchDir(const std::string& purpose, bool setgidHonoured = false);
    ~ReachableScratchDir();
    ReachableScratchDir(const ReachableScratchDir&) = delete;
    ReachableScratchDir& operator=(const ReachableScratchDir&) = delete;

    const std::string& path() const { return dir; }

private:
    std::string dir;
    // A forked child that ends through exit must not remove its parent's.
    pid_t owner;
};

struct GroupIds {
    gid_t real;
    gid_t effective;
    gid_t saved;

    bool operator==(const GroupIds& other) const {
        return real == other.real && effective == other.effective && saved == other.saved;
    }
};
GroupIds currentGroupIds();
std::string describe(const GroupIds& ids);

// Runs `body` in a child process; its return is empty on success or tells
// what went wrong. Returns that text, or why the child did not finish.
std::string runInChild(const std::function<std::string()>& body);

// Root's and the game group's with `mode`, as the install leaves the shared
// files; the owner first, as a change of owner clears the setgid bit.
// Throws when it cannot.
void giveToGameGroup(const std::string& path, mode_t mode);

// The inode `path` names (links followed), or 0 when there is none.
ino_t inodeOf(const std::string& path);

// Ten scores under the names ace1 to ace10, from 900 down to 0.
std::string tableOfAces();

// Takes the ids exec gives a program installed setgid `game` that `user` of
// `group` starts, and no supplementary groups; empty on success.
std::string becomeSetgidPlayer(uid_t user, gid_t group, gid_t game);
