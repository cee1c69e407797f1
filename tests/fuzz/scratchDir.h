#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A fresh directory of this process's own, in memory where the machine has a
// tmpfs; it is removed when the process exits normally.
std::string makeScratchDir(const std::string& purpose);

// Removes everything inside `dir`, keeping the directory itself.
void emptyDir(const std::string& dir);

// Writes the bytes to `path` as they are, replacing any file there.
void writeBytes(const std::string& path, const uint8_t* data, size_t size);
