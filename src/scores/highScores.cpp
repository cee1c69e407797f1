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

bool saveTable() {
    const std::string path = followLinks(resolvePath(highScoreFile));
    const ScoreFileLock lock(path);
    std::string onDisk;
    const ReadOutcome outcome = readWholeFile(path, onDisk);
    // A table we cannot read must never be replaced by one made without it.
    if (outcome == ReadOutcome::Unreadable) {
        return false;
    }
    const ScoreText read = outcome == ReadOutcome::Read ? parseScoreText(onDisk, highScoreCount) : ScoreText{};
    setTable(read.entries);
    for (const int32_t score : unsavedScores) {
        placeScore(score);
    }
    if (!read.whole && !writeWholeFile(path + backupSuffix, onDisk)) {
        return false;
    }
    if (!writeWholeFile(path, formatScoreText(currentTable()))) {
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
    if (readWholeFile(resolvePath(highScoreFile), text) == ReadOutcome::Read) {
        entries = parseScoreText(text, highScoreCount).entries;
    } else {
        reportFileError();
    }
    setTable(entries);
    unsavedScores.clear();
}

void saveHighScores() {
    const ScoreFileAccess access;
    if (!saveTable()) {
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
