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
void saveHighScores();
// Index at which the score was placed, or -1 if it does not qualify.
int insertHighScore(int32_t score);
