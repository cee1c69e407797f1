#include "scores/highScores.h"

#include <chrono>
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

// Enters this run's scores into the table the file holds now, which another
// copy of the game may have saved meanwhile, and gives the text to write.
std::string tableWithUnsavedScores(const std::vector<ScoreEntry>& entries) {
    setTable(entries);
    for (const int32_t score : unsavedScores) {
        placeScore(score);
    }
    return formatScoreText(currentTable());
}

// A player's own table beside the program: replaced by a new file, a table
// read in part kept as a backup first.
WriteOutcome saveOwnTable() {
    const std::string path = followLinks(resolvePath(highScoreFile));
    const ScoreFileLock lock(path);
    std::string onDisk;
    const ReadOutcome outcome = readScoreFile(path, onDisk);
    // A table we cannot read must never be replaced by one made without it.
    if (outcome == ReadOutcome::Unreadable) {
        return WriteOutcome::OldKept;
    }
    ScoreText read = outcome == ReadOutcome::Missing ? ScoreText{} : parseScoreText(onDisk, highScoreCount);
    read.whole = read.whole && outcome != ReadOutcome::ReadInPart;
    const std::string text = tableWithUnsavedScores(read.entries);
    if (!read.whole && !keepAsBackup(path, path + backupSuffix, onDisk)) {
        return WriteOutcome::OldKept;
    }
    return writeWholeFile(path, text);
}

// How long a save waits for another game's save to end: far longer than a
// save takes, short enough that a game stopped while it holds the lock only
// costs the others a moment, and their scores wait for the next save.
constexpr std::chrono::milliseconds sharedLockPatience{1000};

// Installed shared, the table and its lock are the game's, opened at start:
// the table is rewritten in place and stays so, and a save makes no file at
// all, not even a backup of a table read in part: it would be the player's.
WriteOutcome saveSharedTable(const SharedScoreFiles& files) {
    if (files.table < 0 || files.lock < 0) {
        return WriteOutcome::OldKept;
    }
    const ScoreFileLock lock(files.lock, sharedLockPatience);
    std::string onDisk;
    if (!lock.held() || readScoreFile(files.table, onDisk) == ReadOutcome::Unreadable) {
        return WriteOutcome::OldKept;
    }
    return rewriteInPlace(files.table, tableWithUnsavedScores(parseScoreText(onDisk, highScoreCount).entries));
}

WriteOutcome saveTable() {
    const SharedScoreFiles* shared = sharedScoreFiles();
    if (!beginScoreSave()) {
        endScoreSave();
        return WriteOutcome::OldKept;
    }
    const WriteOutcome outcome = shared != nullptr ? saveSharedTable(*shared) : saveOwnTable();
    endScoreSave();
    return outcome;
}

}  // namespace

void loadHighScores() {
    std::string text;
    std::vector<ScoreEntry> entries;
    const SharedScoreFiles* shared = sharedScoreFiles();
    ReadOutcome outcome = ReadOutcome::Unreadable;
    if (shared == nullptr) {
        outcome = readScoreFile(resolvePath(highScoreFile), text);
    } else if (shared->table >= 0) {
        outcome = readScoreFile(shared->table, text);
    }
    if (outcome == ReadOutcome::Read || outcome == ReadOutcome::ReadInPart) {
        entries = parseScoreText(text, highScoreCount).entries;
    } else {
        reportFileError();
    }
    setTable(entries);
    unsavedScores.clear();
}

// Once the new table is in the file, its scores are there: were they kept
// for the next save after a failure that came later (the sync), that save
// would enter them a second time.
void saveHighScores() {
    const WriteOutcome outcome = saveTable();
    if (outcome != WriteOutcome::OldKept) {
        unsavedScores.clear();
    }
    if (outcome != WriteOutcome::NewInPlace) {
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
