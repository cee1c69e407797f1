#pragma once

// The fixed playfield every rule measures against.
inline constexpr int playfieldWidth = 640;
inline constexpr int playfieldHeight = 480;
inline constexpr int screenDepth = 32;

// Angles are whole degrees, counter-clockwise, 0 pointing right.
inline constexpr double degreesToRadians = 0.017453292519943295;
