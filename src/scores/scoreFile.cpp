#include "scores/scoreFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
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

// For a write that must land whole: a file-size limit (which a setgid
// program inherits from whoever ran it) raised to let it in, or the write
// refused; and SIGXFSZ ignored meanwhile, so that a limit cuts a write short,
// which the writer can undo, rather than ending the process in the middle.
class WholeWriteGuard {
public:
    explicit WholeWriteGuard(size_t size) {
        struct rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size) {
            limit.rlim_cur = limit.rlim_max;
            fits = (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= size) && setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &previous);
    }
    ~WholeWriteGuard() { sigaction(SIGXFSZ, &previous, nullptr); }
    WholeWriteGuard(const WholeWriteGuard&) = delete;
    WholeWriteGuard& operator=(const WholeWriteGuard&) = delete;

    bool fits = true;

private:
    struct sigaction previous {};
};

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
    const WholeWriteGuard guard(text.size());
    if (!guard.fits) {
        return Replaced::Failed;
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
    const ReadOutcome outcome = readScoreFile(fd, text);
    close(fd);
    return outcome;
}

ReadOutcome readScoreFile(int fd, std::string& text) {
    // One byte past the limit tells a longer file.
    text.assign(scoreFileReadLimit + 1, '\0');
    size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = pread(fd, &text[length], text.size() - length, static_cast<off_t>(length));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadOutcome::Unreadable;
        }
        length += static_cast<size_t>(got);
    }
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

WriteOutcome writeWholeFile(const std::string& path, const std::string& text) {
    switch (replaceAtomically(path, text)) {
        case Replaced::Done:
            return WriteOutcome::NewInPlace;
        case Replaced::DirectoryRefuses:
            return rewriteInPlace(path, text);
        case Replaced::Failed:
            break;
    }
    return WriteOutcome::OldKept;
}

WriteOutcome rewriteInPlace(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return WriteOutcome::OldKept;
    }
    const WriteOutcome outcome = rewriteInPlace(fd, text);
    return close(fd) == 0 || outcome == WriteOutcome::OldKept ? outcome : WriteOutcome::NewNotOnDisk;
}

// The new text goes over the old from the start in one write, padded with
// blanks (which the reader skips) to the old length, and only then is the
// file cut to the new length: a kill in between leaves the new table
// followed by blanks. The write lies within the first page, and the kernel
// stops a killed writer only between pages, so it lands whole or not at all;
// a write that a file-size limit cuts short is undone with the old bytes.
// Past the read limit the old text is not read anyway and need not be hidden.
WriteOutcome rewriteInPlace(int fd, const std::string& text) {
    struct stat old;
    if (text.size() > scoreFileReadLimit || fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        return WriteOutcome::OldKept;
    }
    const size_t oldLength = std::min(static_cast<size_t>(old.st_size), scoreFileReadLimit);
    std::string oldBytes(oldLength, '\0');
    if (pread(fd, oldBytes.data(), oldLength, 0) != static_cast<ssize_t>(oldLength)) {
        return WriteOutcome::OldKept;
    }
    std::string padded = text;
    padded.resize(std::max(text.size(), oldLength), ' ');
    const WholeWriteGuard guard(padded.size());
    if (!guard.fits) {
        return WriteOutcome::OldKept;
    }
    const ssize_t written = pwrite(fd, padded.data(), padded.size(), 0);
    if (written != static_cast<ssize_t>(padded.size())) {
        if (written > 0) {
            const size_t overwritten = std::min(static_cast<size_t>(written), oldLength);
            if (pwrite(fd, oldBytes.data(), overwritten, 0) == static_cast<ssize_t>(overwritten) &&
                static_cast<size_t>(written) > oldLength) {
                ftruncate(fd, old.st_size);
            }
        }
        return WriteOutcome::OldKept;
    }
    return ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0 ? WriteOutcome::NewInPlace
                                                                                : WriteOutcome::NewNotOnDisk;
}

bool keepAsBackup(const std::string& path, const std::string& backup, const std::string& readText) {
    if ((unlink(backup.c_str()) == 0 || errno == ENOENT) && link(path.c_str(), backup.c_str()) == 0) {
        syncDirectoryOf(backup);
        return true;
    }
    return writeWholeFile(backup, readText) == WriteOutcome::NewInPlace;
}

ScoreFileLock::ScoreFileLock(const std::string& path) : ownsFd(true) {
    fd = open((path + lockSuffix).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, newFileMode);
    if (fd < 0) {
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd >= 0) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

ScoreFileLock::ScoreFileLock(int lockFd, std::chrono::milliseconds patience) {
    constexpr std::chrono::milliseconds retryEvery{10};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            fd = lockFd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(retryEvery);
    }
}

ScoreFileLock::~ScoreFileLock() {
    if (fd < 0) {
        return;
    }
    if (ownsFd) {
        close(fd);
    } else {
        flock(fd, LOCK_UN);
    }
}
