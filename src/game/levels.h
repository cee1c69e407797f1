#pragma once

void startLevel();
void updateAliens();
bool levelCleared();
void drainEvents();
