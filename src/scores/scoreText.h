#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The score file's text, apart from any file: what a table reads as, and
// what it is written as.

struct ScoreEntry {
    std::string name;
    int32_t score;

    bool operator==(const ScoreEntry& other) const { return name == other.name && score == other.score; }
};

struct ScoreText {
    // At most `limit` complete pairs, in file order.
    std::vector<ScoreEntry> entries;
    // False when anything in the text did not make it into `entries` as it
    // stands: a malformed pair, a name cut short, pairs beyond the limit.
    // Writing such a table back would lose part of the file.
    bool whole = true;
};

inline constexpr size_t maxScoreNameLength = 255;

// The whitespace that separates names and scores.
bool isScoreSeparator(char c);

ScoreText parseScoreText(const std::string& text, size_t limit);

// One line per entry: name, one space, decimal score, line feed.
std::string formatScoreText(const std::vector<ScoreEntry>& entries);
