/*
 * Draws the table as it stands in memory; it loads nothing itself.
 */
#pragma once

void showHighScores();
