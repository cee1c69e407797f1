#pragma once

// The names of the files the game reads from its data directory but the
// sprite sets (assets/spriteKinds.h). Plain constants only: the data
// generator writes its files by these names.

inline constexpr const char* fontFile = "VeraBI.ttf";
inline constexpr const char* backgroundFile = "starscape.png";
inline constexpr const char* menuImageFile = "mainmenu.png";
inline constexpr const char* hyperIconFile = "h.png";
inline constexpr const char* shotIconFile = "s.png";

// Each sound and tune under soundsDir, named after the handle it loads into.
inline constexpr const char* soundsDir = "sounds/";
inline constexpr const char* extraHealthSoundFile = "extrahealth.wav";
inline constexpr const char* superShootSoundFile = "supershoot.wav";
inline constexpr const char* hyperspaceSoundFile = "hyperspace.wav";
inline constexpr const char* excellentWorkSoundFile = "excellentwork.wav";
inline constexpr const char* gameOverSoundFile = "gameover.wav";
inline constexpr const char* hyperSoundFile = "hypersound.wav";
inline constexpr const char* shotSoundFile = "shot.wav";
inline constexpr const char* tockSoundFile = "tock.wav";
inline constexpr const char* gameMusicFile = "gamemusic.ogg";
inline constexpr const char* menuMusicFile = "menumusic.ogg";
