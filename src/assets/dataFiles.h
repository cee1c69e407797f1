#pragma once
#include "assets/dataFileNames.h"
#include "assets/resources.h"

// Where the game reads its data, and each sound's file with the handle it is
// loaded into.

inline constexpr const char* dataDir = "progdir:data/";

struct ChunkFile {
    Mix_Chunk** chunk;
    const char* name;
};
inline constexpr ChunkFile chunkFiles[] = {
    {&extraHealthSound, extraHealthSoundFile},
    {&superShootSound, superShootSoundFile},
    {&hyperspaceSound, hyperspaceSoundFile},
    {&excellentWorkSound, excellentWorkSoundFile},
    {&gameOverSound, gameOverSoundFile},
    {&hyperSound, hyperSoundFile},
    {&shotSound, shotSoundFile},
    {&tockSound, tockSoundFile},
};

struct MusicFile {
    Mix_Music** track;
    const char* name;
};
inline constexpr MusicFile musicFiles[] = {
    {&gameMusic, gameMusicFile},
    {&menuMusic, menuMusicFile},
};
