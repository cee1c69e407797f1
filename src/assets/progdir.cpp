#include "assets/progdir.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string findProgramDir() {
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved) == nullptr) {
        return ".";
    }
    std::string exe(resolved);
    const auto slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string& storedProgramDir() {
    static std::string dir = findProgramDir();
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
    return dir + (dir.back() == '/' ? "" : "/") + path.substr(prefixLength);
}
