#pragma once

class SpriteSet;

// The rules between objects: the player's shot and the three per-frame passes.
void fireShot(SpriteSet* set, int x, int y, int angle);
void updatePlayerBullets();
void updateAlienBullets();
void updateBonuses();
