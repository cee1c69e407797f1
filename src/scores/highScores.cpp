#include "scores/highScores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "assets/progdir.h"

HighScore* highScores[highScoreCount] = {};

namespace {

constexpr size_t maxNameLength = sizeof(HighScore::name) - 1;
constexpr const char* defaultName = "empty";
constexpr int32_t defaultScore = 0;
constexpr const char* fileErrorText = "Error loading high score file ";
constexpr mode_t newFileMode = 0666;

void reportFileError() { std::cerr << fileErrorText << highScoreFile << std::endl; }

// The whitespace of formatted extraction in the "C" locale.
bool isSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One whitespace-delimited word; only its first 255 bytes are kept, the rest
// is consumed so that the score after it is still found.
bool readName(std::istream& in, char (&name)[sizeof(HighScore::name)]) {
    in >> std::ws;
    size_t length = 0;
    size_t kept = 0;
    for (int c = in.peek(); c != std::char_traits<char>::eof() && !isSeparator(c); c = in.peek()) {
        if (kept < maxNameLength) {
            name[kept++] = static_cast<char>(c);
        }
        ++length;
        in.get();
    }
    name[kept] = '\0';
    return length > 0;
}

bool readPair(std::istream& in, HighScore& entry) {
    int32_t score = 0;
    if (!readName(in, entry.name) || !(in >> score)) {
        return false;
    }
    entry.score = score;
    return true;
}

void setDefault(HighScore& entry) {
    std::strcpy(entry.name, defaultName);
    entry.score = defaultScore;
}

// The records are made once and keep their identity for the run.
HighScore& entryAt(int index) {
    if (highScores[index] == nullptr) {
        highScores[index] = new HighScore{};
    }
    return *highScores[index];
}

std::string tableText() {
    std::string text;
    for (const HighScore* entry : highScores) {
        text += entry->name;
        text += ' ';
        text += std::to_string(entry->score);
        text += '\n';
    }
    return text;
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
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The new table goes to a temporary file that replaces the old one only once
// it is complete on disk, so a failed save never costs the scores we had.
bool replaceFile(const std::string& path, const std::string& text) {
    std::vector<char> temporary(path.begin(), path.end());
    const std::string suffix = ".XXXXXX";
    temporary.insert(temporary.end(), suffix.begin(), suffix.end());
    temporary.push_back('\0');

    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool saved = fchmod(fd, modeFor(path)) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    saved = close(fd) == 0 && saved;
    saved = saved && std::rename(temporary.data(), path.c_str()) == 0;
    if (!saved) {
        unlink(temporary.data());
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

}  // namespace

void loadHighScores() {
    int loaded = 0;
    std::ifstream in(resolvePath(highScoreFile), std::ios::binary);
    if (!in) {
        reportFileError();
    } else {
        while (loaded < highScoreCount && readPair(in, entryAt(loaded))) {
            ++loaded;
        }
    }
    for (int index = loaded; index < highScoreCount; ++index) {
        setDefault(entryAt(index));
    }
}

void saveHighScores() {
    if (!replaceFile(resolvePath(highScoreFile), tableText())) {
        reportFileError();
    }
}

int insertHighScore(int32_t score) {
    int place = 0;
    while (place < highScoreCount && highScores[place]->score >= score) {
        ++place;
    }
    if (place == highScoreCount) {
        return -1;
    }
    for (int below = highScoreCount - 1; below > place; --below) {
        highScores[below]->score = highScores[below - 1]->score;
    }
    highScores[place]->score = score;
    return place;
}
