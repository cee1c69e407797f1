#pragma once

// The fixed playfield and the numbers of the game's rules that more than one
// unit reads. A number only one unit uses is named there instead. Plain
// constants only: the data generator reads this header too.

inline constexpr int playfieldWidth = 640;
inline constexpr int playfieldHeight = 480;
inline constexpr int screenDepth = 32;

// The HUD lives in a band this high along the top and the bottom of the
// picture; its icons are squares as tall as the band.
inline constexpr int hudBandHeight = 30;
inline constexpr int bottomBandY = playfieldHeight - hudBandHeight;

// Angles are whole degrees, counter-clockwise, 0 pointing right.
inline constexpr double degreesToRadians = 0.017453292519943295;
inline constexpr int fullTurn = 360;
// A turn step, and the angle step between the frames of a rotating set: a
// sprite drawn by its angle shows frame angle / degreesPerFrame.
inline constexpr int degreesPerFrame = 6;

// Every level starts with the ship at rest here, facing up.
inline constexpr int shipStartX = 320;
inline constexpr int shipStartY = 240;
inline constexpr int shipStartAngle = 90;

// A hyperspace jump lands, and a new wave's aliens appear, at a random place
// from fieldMargin up to fieldEnd (excluded) on each axis; a bonus appears
// anywhere from the edge up to the same ends.
inline constexpr int fieldMargin = 42;
inline constexpr int fieldSpreadX = 556;
inline constexpr int fieldSpreadY = 396;
inline constexpr int fieldEndX = fieldMargin + fieldSpreadX;
inline constexpr int fieldEndY = fieldMargin + fieldSpreadY;

// The ship's health at the start of a game, and the most a bonus restores.
inline constexpr int fullHealth = 100;

// Pixels per frame, per axis, of every bullet of either side.
inline constexpr float shotSpeed = 9.0f;
