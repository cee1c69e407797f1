#pragma once
#include <SDL_mixer.h>

// Each effect plays on a mixer channel of its own, so a new sound cuts off
// only the last one of its kind.
enum MixerChannel : int {
    HealthBonusChannel = 0,
    ShootBonusChannel = 1,
    HyperBonusChannel = 2,
    LevelClearedChannel = 4,
    GameOverChannel = 5,
    JumpChannel = 6,
    ShotChannel = 7,
};
// What Mix_FadeOutChannel takes for every channel at once.
inline constexpr int everyChannel = -1;

// Every fade of the game: the music's at a change of track, the effects' at
// game over.
inline constexpr int fadeMs = 1000;
inline constexpr int loopForever = -1;

// Plays `chunk` once, without a time limit, on `channel`; silent games skip it.
void playEffect(MixerChannel channel, Mix_Chunk* chunk);

// Fades the playing track out and starts `track` looping; the mixer holds the
// call until the fade is over. Silent games skip it.
void switchMusic(Mix_Music* track);
