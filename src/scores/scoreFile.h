#pragma once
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

// Writes `text` as the whole content of `path`. When the directory can take a
// new file the text goes to a temporary file beside it that replaces `path`
// only once it is on disk; when only the file itself is writable (a table in
// a directory the player cannot write) it is rewritten in place. Every save
// in one directory uses the same temporary name, so a save cut short leaves
// at most one stray file; callers hold a ScoreFileLock.
bool writeWholeFile(const std::string& path, const std::string& text);

// Rewrites the existing file at `path` so that it holds `text` (at most
// scoreFileReadLimit bytes), never making a file: it keeps its owner and
// mode. A kill at any moment leaves the old text or the new one, whole,
// perhaps followed by blanks. Callers hold a ScoreFileLock.
bool rewriteInPlace(const std::string& path, const std::string& text);

// Keeps the file at `path` as `backup` before it is saved over: the very file
// under a second name where the directory allows it, so it is kept whole
// whatever its size; otherwise `readText`, what was read of it, goes there.
bool keepAsBackup(const std::string& path, const std::string& backup, const std::string& readText);

// Whether a save may make the lock file: not where the install made it for
// a shared table.
enum class LockFile { MayCreate, MustExist };

// An exclusive lock for saving the table at `path`, on a lock file beside
// it. Where there is no lock file, the table file itself is locked. Held
// until destroyed; a lock that cannot be had at all is not held.
class ScoreFileLock {
public:
    ScoreFileLock(const std::string& path, LockFile lockFile);
    ~ScoreFileLock();
    ScoreFileLock(const ScoreFileLock&) = delete;
    ScoreFileLock& operator=(const ScoreFileLock&) = delete;

private:
    int fd = -1;
};

inline constexpr const char* temporarySuffix = ".tmp";
inline constexpr const char* lockSuffix = ".lock";
