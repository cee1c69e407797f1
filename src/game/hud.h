#pragma once

void drawHudText();
void drawHudIcons();
// The game-over sequence; runs inside Ship::damage when health runs out.
void showGameOver();
