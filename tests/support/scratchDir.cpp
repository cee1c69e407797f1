/*
 * Makes uniquely named scratch directories and removes them at process exit, and holds helpers
 * that empty a directory and read or write whole files. Both public makers go through
 * makeScratchDirIn, which records each directory in one list. keepScratchDir takes a directory off
 * that list, and so out of the removal.
 */
#include "support/scratchDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {
std::vector<std::string>& scratchDirsMade() {
    static std::vector<std::string> dirs;
    return dirs;
}
pid_t scratchOwner = 0;

// A forked child that exits runs its parent's exit actions: the directories
// stay for the parent.
void removeScratchDirs() {
    if (getpid() != scratchOwner) return;
    // The error code form does not throw for a failed removal, so the remaining directories still
    // get their turn.
    std::error_code ignored;
    for (const std::string& dir : scratchDirsMade()) std::filesystem::remove_all(dir, ignored);
}

std::string makeScratchDirIn(const std::filesystem::path& parent, const std::string& name) {
    const std::filesystem::path named = parent / name;
    std::filesystem::create_directories(named.parent_path());
    std::string dir = named.string() + "-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory " + dir + ": " + std::strerror(errno));
    }
    // This call builds the list before std::atexit registers the handler, so at exit the handler
    // runs before the list is destroyed. If keepScratchDir has emptied the list, the handler is
    // registered again; its second run finds nothing left to remove.
    if (scratchDirsMade().empty()) {
        scratchOwner = getpid();
        std::atexit(removeScratchDirs);
    }
    scratchDirsMade().push_back(dir);
    return dir;
}
}  // namespace

std::string makeScratchDir(const std::string& name) {
    return makeScratchDirIn(std::filesystem::path(QUARVEX_BUILD_DIR) / "scratch", name);
}

void keepScratchDir(const std::string& dir) {
    std::vector<std::string>& dirs = scratchDirsMade();
    dirs.erase(std::remove(dirs.begin(), dirs.end(), dir), dirs.end());
}

std::string makeMemoryScratchDir(const std::string& name) {
    const std::filesystem::path memory = "/dev/shm";
    if (access(memory.c_str(), W_OK | X_OK) != 0) return makeScratchDir(name);
    return makeScratchDirIn(memory, "quarvex-" + name);
}

void emptyDir(const std::string& dir) {
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
        std::filesystem::remove_all(entry.path());
    }
}

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here shows a failed open or write while it can still be reported; the stream's
    // destructor would drop the error.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::optional<std::string> readFileIfAny(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // An empty file sets failbit on content, but str() still gives "", which stays distinct from
    // nullopt.
    content << in.rdbuf();
    return content.str();
}

std::string readFile(const std::string& path) { return readFileIfAny(path).value_or(""); }
