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
    for (const Effect& effect : makeEffects())
        writeWav(outDir + "/sounds/" + effect.name + ".wav", effect.samples);
    StereoLoop game = renderLoop(makeGameSong());
    StereoLoop menu = renderLoop(makeMenuSong());
    masterMusic(game);
    masterMusic(menu);
    writeOggVorbis(outDir + "/sounds/gamemusic.ogg", game, gameMusicSerial);
    writeOggVorbis(outDir + "/sounds/menumusic.ogg", menu, menuMusicSerial);
}
