#pragma once
#include <cstdint>

struct HighScore {
    char name[256];
    int32_t score;
};

inline constexpr int highScoreCount = 10;
inline constexpr const char* highScoreFile = "progdir:quarvex.scores";

extern HighScore* highScores[highScoreCount];

void loadHighScores();
// Enters the scores this run placed into the table the file holds now and
// writes that back. Runs at exit and as soon as a score is placed, so a
// killed game loses nothing it had already won.
void saveHighScores();
// Index at which the score was placed, or -1 if it does not qualify.
int insertHighScore(int32_t score);
