#pragma once
#include <string>
#include <vector>

// The hand-written description of one sprite kind: the generator draws
// exactly the frames it lists, at the size it declares.
struct InfoFile {
    int frameCount = 0;
    int width = 0;
    int height = 0;
    std::vector<std::string> frameNames;
};

// Reads `path`; exits with a message when it is missing or short.
InfoFile readInfoFile(const std::string& path);
