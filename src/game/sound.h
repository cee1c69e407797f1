#pragma once
#include <SDL_mixer.h>

inline constexpr int musicFadeMs = 1000;
inline constexpr int loopForever = -1;

// Fades the playing track out and starts `track` looping; the mixer holds the
// call until the fade is over. Silent games skip it.
void switchMusic(Mix_Music* track);
