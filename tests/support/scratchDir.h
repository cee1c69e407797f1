#pragma once
#include <optional>
#include <string>

// A new, empty scratch directory under the build tree's scratch/, its own to
// this call (a test and its sdl12-compat twin may run at once), removed when
// the process that made it exits.
std::string makeScratchDir(const std::string& name);

// Leaves `dir`, made by makeScratchDir, in place at exit: a failed run's
// files to look at.
void keepScratchDir(const std::string& dir);

// The same in memory (/dev/shm) where the system has it: a fuzzer saves
// thousands of times, and a disk busy with a build would set its pace at
// every flush.
std::string makeMemoryScratchDir(const std::string& name);

// Removes everything inside `dir`, keeping the directory itself.
void emptyDir(const std::string& dir);

// Writes `content` to `path` as it is, creating parent directories and
// replacing any file there; throws when the file cannot be written.
void writeFile(const std::string& path, const std::string& content);
// The whole file as it is; nothing when it cannot be opened.
std::optional<std::string> readFileIfAny(const std::string& path);
// The same, empty when the file cannot be opened.
std::string readFile(const std::string& path);
