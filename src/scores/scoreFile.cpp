#include "scores/scoreFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "scores/scoreText.h"

namespace {

// As many as the kernel follows before it gives up with ELOOP.
constexpr int maxLinkHops = 40;
constexpr mode_t newFileMode = 0666;

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool readLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = write(fd, text.data() + written, text.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(result);
    }
    return true;
}

// A replaced file keeps its permissions; a new one gets the usual ones.
mode_t modeFor(const std::string& path) {
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return newFileMode & ~mask;
}

void syncDirectoryOf(const std::string& path) {
    const int fd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

enum class Replaced { Done, DirectoryRefuses, Failed };

Replaced refusalFor(int error) {
    return error == EACCES || error == EPERM ? Replaced::DirectoryRefuses : Replaced::Failed;
}

// The temporary file is made afresh (never followed if someone left a link
// there) under the caller's lock, so no other copy of the game is using it.
Replaced replaceAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + temporarySuffix;
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        return refusalFor(errno);
    }
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return refusalFor(errno);
    }
    bool saved = fchmod(fd, modeFor(path)) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    saved = close(fd) == 0 && saved;
    saved = saved && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!saved) {
        unlink(temporary.c_str());
        return Replaced::Failed;
    }
    syncDirectoryOf(path);
    return Replaced::Done;
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat status;
        std::string target;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) || !readLink(current, target) ||
            target.empty()) {
            return current;
        }
        current = target[0] == '/' ? target : directoryOf(current) + "/" + target;
    }
    return current;
}

ReadOutcome readScoreFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    }
    // One byte past the limit tells a longer file.
    text.assign(scoreFileReadLimit + 1, '\0');
    size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = read(fd, &text[length], text.size() - length);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            close(fd);
            return ReadOutcome::Unreadable;
        }
        length += static_cast<size_t>(got);
    }
    close(fd);
    if (length <= scoreFileReadLimit) {
        text.resize(length);
        return ReadOutcome::Read;
    }
    // A score cut at the limit would read as another number.
    text.resize(scoreFileReadLimit);
    while (!text.empty() && !isScoreSeparator(text.back())) {
        text.pop_back();
    }
    return ReadOutcome::ReadInPart;
}

bool writeWholeFile(const std::string& path, const std::string& text) {
    switch (replaceAtomically(path, text)) {
        case Replaced::Done:
            return true;
        case Replaced::DirectoryRefuses:
            return rewriteInPlace(path, text);
        case Replaced::Failed:
            break;
    }
    return false;
}

// The new text goes over the old from the start in one write, padded with
// blanks (which the reader skips) to the old length, and only then is the
// file cut to the new length: a kill in between leaves the new table
// followed by blanks. The write lies within the first page, and the kernel
// stops a killed writer only between pages, so it lands whole or not at all.
// Past the read limit the old text is not read anyway and need not be hidden.
bool rewriteInPlace(const std::string& path, const std::string& text) {
    if (text.size() > scoreFileReadLimit) {
        return false;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat old;
    bool saved = fstat(fd, &old) == 0 && S_ISREG(old.st_mode);
    if (saved) {
        const size_t oldLength = std::min(static_cast<size_t>(old.st_size), scoreFileReadLimit);
        std::string padded = text;
        padded.resize(std::max(text.size(), oldLength), ' ');
        saved = pwrite(fd, padded.data(), padded.size(), 0) == static_cast<ssize_t>(padded.size()) &&
                ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
    }
    saved = close(fd) == 0 && saved;
    return saved;
}

bool keepAsBackup(const std::string& path, const std::string& backup, const std::string& readText) {
    if ((unlink(backup.c_str()) == 0 || errno == ENOENT) && link(path.c_str(), backup.c_str()) == 0) {
        syncDirectoryOf(backup);
        return true;
    }
    return writeWholeFile(backup, readText);
}

ScoreFileLock::ScoreFileLock(const std::string& path, LockFile lockFile) {
    const int create = lockFile == LockFile::MayCreate ? O_CREAT : 0;
    fd = open((path + lockSuffix).c_str(), O_RDONLY | create | O_NOFOLLOW | O_CLOEXEC, newFileMode);
    if (fd < 0) {
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd >= 0) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

ScoreFileLock::~ScoreFileLock() {
    if (fd >= 0) {
        close(fd);
    }
}
