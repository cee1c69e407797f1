/*
 * Renders the effects to WAV files and the two music loops to Ogg Vorbis, mastering each loop in
 * place before it is encoded.
 */
#include "assets/dataFileNames.h"
#include "audioFiles.h"
#include "effects.h"
#include "mastering.h"
#include "music.h"
#include "outputs.h"

namespace {
// Fixed Ogg stream serial numbers keep the files the same on every run.
constexpr int gameMusicSerial = 0x51475631;
constexpr int menuMusicSerial = 0x514D5531;
}  // namespace

void writeSounds(const std::string& outDir) {
    const std::string soundDir = outDir + "/" + soundsDir;
    // No separator is added between directory and name, so soundsDir has to supply its own.
    for (const Effect& effect : makeEffects()) writeWav(soundDir + effect.name, effect.samples);
    StereoLoop game = renderLoop(makeGameSong());
    StereoLoop menu = renderLoop(makeMenuSong());
    masterMusic(game);
    masterMusic(menu);
    writeOggVorbis(soundDir + gameMusicFile, game, gameMusicSerial);
    writeOggVorbis(soundDir + menuMusicFile, menu, menuMusicSerial);
}
