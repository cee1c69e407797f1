#pragma once
#include <chrono>
#include <cstddef>
#include <string>

// The file side of the score table: reading as much of it as a table can
// hold, writing it so that a crash leaves either the old or the new text,
// and keeping two copies of the game from saving at once.

// The file a path finally names once symbolic links are followed (the path
// itself when it is no link). Packagers point the score file at a shared
// place with a link; saving must replace the file there, not the link.
std::string followLinks(const std::string& path);

// The most of a score file the game reads, so that a file of any size costs
// the same. The longest table the game writes (ten 255-byte names with the
// widest scores) is 2680 bytes; this leaves room for hand-edited blanks, and
// is one page, which rewriteInPlace relies on.
inline constexpr size_t scoreFileReadLimit = 4096;

// ReadInPart: the file goes on past scoreFileReadLimit; `text` is what comes
// before, less a word the limit cuts, and the rest counts as not read.
enum class ReadOutcome { Read, ReadInPart, Missing, Unreadable };
ReadOutcome readScoreFile(const std::string& path, std::string& text);
// The same from an open file, from its start.
ReadOutcome readScoreFile(int fd, std::string& text);

// How far a write got. OldKept: the file holds what it held. NewInPlace: the
// new text is there and on disk. NewNotOnDisk: the new text is there, so
// what it adds must not be added again, but it may not outlive a crash.
enum class WriteOutcome { OldKept, NewInPlace, NewNotOnDisk };

// Writes `text` as the whole content of `path`. When the directory can take a
// new file the text goes to a temporary file beside it that replaces `path`
// only once it is on disk; when only the file itself is writable (a table in
// a directory the player cannot write) it is rewritten in place. Every save
// in one directory uses the same temporary name, so a save cut short leaves
// at most one stray file; callers hold a ScoreFileLock.
WriteOutcome writeWholeFile(const std::string& path, const std::string& text);

// Rewrites the existing file so that it holds `text` (at most
// scoreFileReadLimit bytes), never making a file: it keeps its owner and
// mode. A kill at any moment, or a file-size limit, leaves the old text or
// the new one, whole, perhaps followed by blanks. Callers hold a lock.
WriteOutcome rewriteInPlace(const std::string& path, const std::string& text);
// The same on a file open for reading and writing.
WriteOutcome rewriteInPlace(int fd, const std::string& text);

// Keeps the file at `path` as `backup` before it is saved over: the very file
// under a second name where the directory allows it, so it is kept whole
// whatever its size; otherwise `readText`, what was read of it, goes there.
bool keepAsBackup(const std::string& path, const std::string& backup, const std::string& readText);

// An exclusive lock for saving a table. Held until destroyed; a lock that
// cannot be had is not held.
class ScoreFileLock {
public:
    // On a lock file beside the table at `path`, made if missing; where none
    // can be made, the table file itself. Waits as long as it takes: only
    // the player's own games can hold it.
    explicit ScoreFileLock(const std::string& path);
    // On the open lock file `lockFd`, which stays open, trying for at most
    // `patience`: a game stopped while it held the lock must not freeze the
    // other players' saves.
    ScoreFileLock(int lockFd, std::chrono::milliseconds patience);
    ~ScoreFileLock();
    ScoreFileLock(const ScoreFileLock&) = delete;
    ScoreFileLock& operator=(const ScoreFileLock&) = delete;

    bool held() const { return fd >= 0; }

private:
    int fd = -1;
    bool ownsFd = false;
};

inline constexpr const char* temporarySuffix = ".tmp";
inline constexpr const char* lockSuffix = ".lock";
