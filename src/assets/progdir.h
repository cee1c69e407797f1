#pragma once
#include <string>

// Every data path in the game is written "progdir:<relative path>", meaning
// "beside the running program". This is the one place that mapping lives.
inline constexpr const char* programDirPrefix = "progdir:";

// Turns "progdir:data/x.png" into an absolute path under the program's
// directory; any other path is returned unchanged.
std::string resolvePath(const std::string& path);

// The directory of the running program as the platform finds it (natively
// from /proc/self/exe, symlinks resolved), with no trailing slash.
const std::string& programDir();

// In-process tests run from a test binary, not from the game: they point
// "progdir:" at a directory of their own choosing.
void setProgramDir(const std::string& dir);
