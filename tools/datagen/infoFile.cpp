/*
 * Reads a sprite kind's text description by line position, frame count, width, height, then one
 * name per frame, and ends the program when a line is missing.
 */
#include "infoFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
[[noreturn]] void failOn(const std::string& path, const char* why) {
    std::fprintf(stderr, "datagen: %s: %s\n", path.c_str(), why);
    std::exit(1);
}

int readNumberLine(std::istream& in, const std::string& path) {
    std::string line;
    if (!std::getline(in, line)) failOn(path, "too short");
    // Text without a leading number gives 0, and with a frame count of 0 readInfoFile reads no
    // names.
    return std::atoi(line.c_str());
}
}  // namespace

InfoFile readInfoFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) failOn(path, "cannot open");
    InfoFile info;
    info.frameCount = readNumberLine(in, path);
    info.width = readNumberLine(in, path);
    info.height = readNumberLine(in, path);
    for (int k = 0; k < info.frameCount; ++k) {
        std::string name;
        if (!std::getline(in, name) || name.empty()) failOn(path, "missing a frame name");
        info.frameNames.push_back(name);
    }
    return info;
}
