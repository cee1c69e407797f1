#include "game/music.h"

#include "assets/resources.h"

void switchMusic(Mix_Music* track) {
    if (soundEnabled) {
        Mix_FadeOutMusic(musicFadeMs);
        Mix_PlayMusic(track, loopForever);
    }
}
