/*
 * Wraps the mixer calls in a soundEnabled test, so callers need no check of their own.
 */
#include "game/sound.h"

#include "assets/resources.h"

namespace {
// SDL_mixer counts the extra repeats, so 0 plays a chunk once.
constexpr int playOnce = 0;
constexpr int noTimeLimit = -1;
}  // namespace

void playEffect(MixerChannel channel, Mix_Chunk* chunk) {
    if (soundEnabled) {
        Mix_PlayChannelTimed(channel, chunk, playOnce, noTimeLimit);
    }
}

void switchMusic(Mix_Music* track) {
    if (soundEnabled) {
        Mix_FadeOutMusic(fadeMs);
        Mix_PlayMusic(track, loopForever);
    }
}
