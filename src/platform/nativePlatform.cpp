#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How the install leaves the shared files: root's and the game group's, the
// table readable by every player, the lock by none (a player holding it for
// ever would stop every save).
constexpr uid_t sharedFileOwner = 0;
constexpr mode_t sharedTableMode = 0664;
constexpr mode_t sharedLockMode = 0660;

// Plain data, set before any constructor of the C++ runtime has run.
bool sharedFilesOpened = false;
bool sharedLayout = false;
SharedScoreFiles shared;

// The C++ streams may not be set up yet: straight to the error stream.
void say(const char* line) {
    const size_t length = std::strlen(line);
    size_t written = 0;
    while (written < length) {
        const ssize_t result = write(STDERR_FILENO, line + written, length - written);
        if (result <= 0 && errno != EINTR) {
            return;
        }
        written += result > 0 ? static_cast<size_t>(result) : 0;
    }
}

[[noreturn]] void giveUpOrDie(const char* what) {
    char line[256];
    std::snprintf(line, sizeof line, "Cannot give up the group the game was installed with: %s\n", what);
    say(line);
    std::abort();
}

// A player whose own group is the game's starts it with no change of group:
// the setgid bit on the program tells the layout then.
bool programIsSetgid() {
    struct stat program;
    return stat("/proc/self/exe", &program) == 0 && (program.st_mode & S_ISGID) != 0;
}

// Opens `path` as the install made it, or says why not and gives -1.
int openSharedFile(const char* path, int access, mode_t mode, gid_t group) {
    // O_NONBLOCK: a FIFO planted at the name must not hold the game up.
    const int fd = open(path, access | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    char line[PATH_MAX + 256];
    if (fd < 0) {
        std::snprintf(line, sizeof line, "No shared score file %s: %s\n", path, std::strerror(errno));
        say(line);
        return -1;
    }
    struct stat status;
    const bool asInstalled = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == sharedFileOwner &&
                             status.st_gid == group && status.st_nlink == 1 && (status.st_mode & 07777) == mode;
    if (!asInstalled || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        std::snprintf(line, sizeof line,
                      "Not using %s: the shared score files must be regular files of root and the game's group, "
                      "with one link and mode %04o; nothing is saved to it\n",
                      path, static_cast<unsigned>(mode));
        say(line);
        close(fd);
        return -1;
    }
    return fd;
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

void openSharedScoreFiles(const char* table, const char* lock) {
    if (sharedFilesOpened) {
        return;
    }
    sharedFilesOpened = true;
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    if (getresgid(&real, &effective, &saved) != 0) {
        giveUpOrDie(std::strerror(errno));
    }
    if (effective == real && saved == real && !programIsSetgid()) {
        return;
    }
    // A build that keeps no shared table has nothing to open: it only drops.
    sharedLayout = table[0] != '\0';
    if (sharedLayout) {
        shared.table = openSharedFile(table, O_RDWR, sharedTableMode, effective);
        shared.lock = openSharedFile(lock, O_RDONLY, sharedLockMode, effective);
    }
    if (setresgid(real, real, real) != 0) {
        giveUpOrDie(std::strerror(errno));
    }
    if (getresgid(&real, &effective, &saved) != 0 || effective != real || saved != real) {
        giveUpOrDie("the group is still held");
    }
}

const SharedScoreFiles* sharedScoreFiles() { return sharedLayout ? &shared : nullptr; }

// Both paths come from the build, which fixes where the install lays them.
void openInstalledScoreFiles() { openSharedScoreFiles(QUARVEX_SHARED_SCORE_FILE, QUARVEX_SHARED_SCORE_LOCK); }

void startPlatform() {
    openInstalledScoreFiles();
    preferSdlSettings();
}

bool beginScoreSave() { return true; }
void endScoreSave() {}

std::string programDirectory() {
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved) == nullptr) {
        return ".";
    }
    std::string exe(resolved);
    const auto slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}
