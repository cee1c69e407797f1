#include "platform/platform.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>

namespace {

struct GroupIds {
    gid_t real;
    gid_t effective;
    gid_t saved;
};

GroupIds currentGroups() {
    GroupIds ids{};
    getresgid(&ids.real, &ids.effective, &ids.saved);
    return ids;
}

// Going on with the group we meant to give up would let the whole game, SDL
// and all, write where only the score table should be written.
void switchEffectiveGroup(gid_t group) {
    if (setegid(group) != 0) {
        std::cerr << "Cannot switch to group " << group << std::endl;
        std::abort();
    }
}

}  // namespace

void startPlatform() {
    const GroupIds ids = currentGroups();
    if (ids.effective == ids.real) {
        return;
    }
    // The setgid group stays the saved one, so ScoreFileAccess can take it back.
    if (setresgid(ids.real, ids.real, ids.effective) != 0) {
        std::cerr << "Cannot give up group " << ids.effective << std::endl;
        std::abort();
    }
}

ScoreFileAccess::ScoreFileAccess() {
    const GroupIds ids = currentGroups();
    if (ids.saved != ids.effective) {
        switchEffectiveGroup(ids.saved);
        taken = true;
    }
}

ScoreFileAccess::~ScoreFileAccess() {
    if (taken) {
        switchEffectiveGroup(currentGroups().real);
    }
}

std::string programDirectory() {
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved) == nullptr) {
        return ".";
    }
    std::string exe(resolved);
    const auto slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}
