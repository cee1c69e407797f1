#pragma once

// Reads and discards every pending event, so that what the player pressed
// during a splash or the game-over screen does not act afterwards.
void drainEvents();
