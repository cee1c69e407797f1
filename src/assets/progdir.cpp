/*
 * Maps "progdir:" paths onto the program's directory, which is kept in one function-local static.
 * The platform is asked on first use, and setProgramDir() overwrites the stored value for later
 * calls.
 */
#include "assets/progdir.h"

#include <cstring>

#include "platform/platform.h"

namespace {

std::string& storedProgramDir() {
    static std::string dir = programDirectory();
    return dir;
}

}  // namespace

const std::string& programDir() { return storedProgramDir(); }

void setProgramDir(const std::string& dir) { storedProgramDir() = dir; }

std::string resolvePath(const std::string& path) {
    const size_t prefixLength = std::strlen(programDirPrefix);
    if (path.compare(0, prefixLength, programDirPrefix) != 0) {
        return path;
    }
    const std::string& dir = programDir();
    // With the directory "/opt/game", "progdir:data/h.png" becomes "/opt/game/data/h.png"; a
    // directory already ending in a slash gets no second one.
    return dir + (dir.back() == '/' ? "" : "/") + path.substr(prefixLength);
}
