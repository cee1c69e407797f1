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

// sdl12-compat, SDL 1.2 on top of SDL2, reads these; classic SDL 1.2 reads
// none of them. Its defaults draw every flip through OpenGL, which without a
// graphics card is software OpenGL at ten times the flip's cost, and smooth a
// scaled full screen at twice the cost of sharp pixels. And when the display
// goes away, Xlib ends the game through exit(), whose SDL_Quit would then wait
// for ever for the gone server to confirm the window hidden: the window is
// left to the end of the process instead. A setting the player made stays.
void preferSdlSettings() {
    static const struct {
        const char* name;
        const char* value;
    } settings[] = {
        {"SDL_RENDER_DRIVER", "software"},
        {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
        {"SDL12COMPAT_SCALE_METHOD", "nearest"},
        {"SDL12COMPAT_NO_QUIT_VIDEO", "1"},
    };
    for (const auto& setting : settings) {
        setenv(setting.name, setting.value, 0);
    }
}

}  // namespace

void startPlatform() {
    preferSdlSettings();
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
    // startPlatform left the setgid group in reserve as the saved one.
    shared = ids.saved != ids.real;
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
