#pragma once
#include "assets/resources.h"

// Every file the game reads from its data directory but the sprite sets
// (assets/spriteKinds.h), by its name in that directory.

inline constexpr const char* dataDir = "progdir:data/";

inline constexpr const char* fontFile = "VeraBI.ttf";
inline constexpr const char* backgroundFile = "starscape.png";
inline constexpr const char* menuImageFile = "mainmenu.png";
inline constexpr const char* hyperIconFile = "h.png";
inline constexpr const char* shotIconFile = "s.png";

// The sounds, each with the handle it is loaded into, under soundsDir.
inline constexpr const char* soundsDir = "sounds/";

struct ChunkFile {
    Mix_Chunk** chunk;
    const char* name;
};
inline constexpr ChunkFile chunkFiles[] = {
    {&extraHealthSound, "extrahealth.wav"},
    {&superShootSound, "supershoot.wav"},
    {&hyperspaceSound, "hyperspace.wav"},
    {&excellentWorkSound, "excellentwork.wav"},
    {&gameOverSound, "gameover.wav"},
    {&hyperSound, "hypersound.wav"},
    {&shotSound, "shot.wav"},
    {&tockSound, "tock.wav"},
};

struct MusicFile {
    Mix_Music** track;
    const char* name;
};
inline constexpr MusicFile musicFiles[] = {
    {&gameMusic, "gamemusic.ogg"},
    {&menuMusic, "menumusic.ogg"},
};
