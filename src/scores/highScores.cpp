#include "scores/highScores.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "assets/progdir.h"
#include "platform/platform.h"
#include "scores/scoreFile.h"
#include "scores/scoreText.h"

HighScore* highScores[highScoreCount] = {};

namespace {

constexpr const char* defaultName = "empty";
constexpr int32_t defaultScore = 0;
constexpr const char* fileErrorText = "Error loading high score file ";
// Where a table that was only partly read is kept whole before it is
// overwritten, so a hand-edited file can always be recovered.
constexpr const char* backupSuffix = ".bak";

// Scores this run placed in the table since it was last saved. Another copy
// of the game may have saved meanwhile, so a save enters them into the table
// the file holds by then rather than writing ours over it.
std::vector<int32_t> unsavedScores;

void reportFileError() { std::cerr << fileErrorText << highScoreFile << std::endl; }

// The records are made once and keep their identity for the run.
HighScore& entryAt(int index) {
    if (highScores[index] == nullptr) {
        highScores[index] = new HighScore{};
    }
    return *highScores[index];
}

// The entries given, completed with defaults, become the table.
void setTable(const std::vector<ScoreEntry>& entries) {
    for (int index = 0; index < highScoreCount; ++index) {
        HighScore& entry = entryAt(index);
        const bool given = static_cast<size_t>(index) < entries.size();
        std::snprintf(entry.name, sizeof entry.name, "%s", given ? entries[index].name.c_str() : defaultName);
        entry.score = given ? entries[index].score : defaultScore;
    }
}

std::vector<ScoreEntry> currentTable() {
    std::vector<ScoreEntry> entries;
    for (const HighScore* entry : highScores) {
        entries.push_back({entry->name, entry->score});
    }
    return entries;
}

// Scores move down; every name stays at its place.
int placeScore(int32_t score) {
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

// Installed shared, the table and its lock file are the game's, made by the
// install: rewritten in place, they stay so, and a save makes no file at
// all. Not even a backup of a table read in part: it would be the player's.
bool saveTable(bool shared) {
    const std::string path = followLinks(resolvePath(highScoreFile));
    const ScoreFileLock lock(path, shared ? LockFile::MustExist : LockFile::MayCreate);
    std::string onDisk;
    const ReadOutcome outcome = readScoreFile(path, onDisk);
    // A table we cannot read must never be replaced by one made without it.
    if (outcome == ReadOutcome::Unreadable) {
        return false;
    }
    ScoreText read = outcome == ReadOutcome::Missing ? ScoreText{} : parseScoreText(onDisk, highScoreCount);
    read.whole = read.whole && outcome != ReadOutcome::ReadInPart;
    setTable(read.entries);
    for (const int32_t score : unsavedScores) {
        placeScore(score);
    }
    const std::string text = formatScoreText(currentTable());
    const bool written =
        shared ? rewriteInPlace(path, text)
               : (read.whole || keepAsBackup(path, path + backupSuffix, onDisk)) && writeWholeFile(path, text);
    if (!written) {
        return false;
    }
    unsavedScores.clear();
    return true;
}

}  // namespace

void loadHighScores() {
    std::string text;
    std::vector<ScoreEntry> entries;
    const ScoreFileAccess access;
    const ReadOutcome outcome = readScoreFile(resolvePath(highScoreFile), text);
    if (outcome == ReadOutcome::Read || outcome == ReadOutcome::ReadInPart) {
        entries = parseScoreText(text, highScoreCount).entries;
    } else {
        reportFileError();
    }
    setTable(entries);
    unsavedScores.clear();
}

void saveHighScores() {
    const ScoreFileAccess access;
    if (!saveTable(access.sharedTable())) {
        reportFileError();
    }
}

int insertHighScore(int32_t score) {
    const int place = placeScore(score);
    if (place != -1) {
        unsavedScores.push_back(score);
    }
    return place;
}
