#pragma once
#include <SDL.h>

// One frame of play, and the world's passes in the order the frame runs
// them; playFrame.cpp reads from top to bottom as a frame does.

extern Sint32 frameDeadline;
// Each frame's deadline is this long after its start.
inline constexpr Uint32 framePeriodMs = 30;

// Input, every pass, the HUD, the flip and the wait for the deadline.
void playFrame();

// Hands each queued event to the controls; true when a hyperspace jump
// stopped the reading (the rest stays queued for the next frame).
bool pollPlayEvents();
// The background back over the two HUD bands, then over every object.
void restoreHudBands();
void eraseObjects();
// Move, draw, expire and hit: the player's bullets against the aliens, the
// aliens' bullets against the ship; then the bonuses appear, age and are
// picked up.
void updatePlayerBullets();
void updateAlienBullets();
void updateBonuses();
// The ship's motion step: target from the velocity, its timers, the bounce
// at the edges, the move.
void moveShip();
// Each alien's update, its contact with the ship, the chain of dumb aliens,
// removal with scoring, and on a cleared wave the next level.
void updateAliens();
// What is left of the frame's period, 0 once the deadline has passed.
Uint32 timeLeftInFrame();
