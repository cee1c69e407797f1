/*
 * Makes uniquely named scratch directories, remembers them in one list and removes them from a
 * single exit handler.
 */
#include "scratchDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* memoryDir = "/dev/shm";
constexpr const char* diskDir = "/tmp";

std::vector<std::string>& madeDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

void removeMadeDirs() {
    // Taking an error code keeps a failed removal from throwing inside the exit handler, which
    // would terminate the process.
    std::error_code ignored;
    for (const std::string& dir : madeDirs()) {
        fs::remove_all(dir, ignored);
    }
}

}  // namespace

std::string makeScratchDir(const std::string& purpose) {
    std::error_code error;
    const char* base = fs::is_directory(memoryDir, error) ? memoryDir : diskDir;
    std::string pattern = std::string(base) + "/quarvex-fuzz-" + purpose + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory under " + std::string(base));
    }
    // Calling madeDirs() first constructs the list before the handler is registered, so at exit
    // the handler runs before the list is destroyed.
    if (madeDirs().empty()) {
        std::atexit(removeMadeDirs);
    }
    madeDirs().push_back(pattern);
    return pattern;
}

void emptyDir(const std::string& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        fs::remove_all(entry.path());
    }
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing here exposes a failed open or write, which the destructor would swallow.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}
