#pragma once
#include <string>

// The file side of the score table: reading it whole, writing it so that a
// crash leaves either the old or the new text, and keeping two copies of the
// game from saving at once.

// The file a path finally names once symbolic links are followed (the path
// itself when it is no link). Packagers point the score file at a shared
// place with a link; saving must replace the file there, not the link.
std::string followLinks(const std::string& path);

enum class ReadOutcome { Read, Missing, Unreadable };
ReadOutcome readWholeFile(const std::string& path, std::string& text);

// Writes `text` as the whole content of `path`. When the directory can take a
// new file the text goes to a temporary file beside it that replaces `path`
// only once it is on disk; when only the file itself is writable (a shared
// table in a directory the player cannot write) it is rewritten in place.
// Every save in one directory uses the same temporary name, so a save cut
// short leaves at most one stray file; callers hold a ScoreFileLock.
bool writeWholeFile(const std::string& path, const std::string& text);

// An exclusive lock for saving the table at `path`, on a lock file beside
// it. Where no lock file can be made, the table file itself is locked. Held
// until destroyed; a lock that cannot be had at all is not held.
class ScoreFileLock {
public:
    explicit ScoreFileLock(const std::string& path);
    ~ScoreFileLock();
    ScoreFileLock(const ScoreFileLock&) = delete;
    ScoreFileLock& operator=(const ScoreFileLock&) = delete;

private:
    int fd = -1;
};

inline constexpr const char* temporarySuffix = ".tmp";
inline constexpr const char* lockSuffix = ".lock";
