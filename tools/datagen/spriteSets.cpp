/*
 * Draws every frame of each sprite kind and saves it as a PNG under outDir, taking frame size,
 * count and file names from the kind's info file under infoRoot.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "assets/spriteKinds.h"
#include "infoFile.h"
#include "outputs.h"
#include "spriteArt.h"

namespace {
// Each kind's art, in the order of spriteKinds.
constexpr FrameArt kindArt[] = {
    drawShipFrame,   drawThrustShipFrame,  drawPlayerBullet,    drawAlienFrame,      drawDumbAlienFrame,
    drawAlienBullet, drawHealthBonusFrame, drawShootBonusFrame, drawHyperBonusFrame,
};
// Catches a missing or extra entry, but not two in the wrong order, which would draw one kind's
// art into another's files.
static_assert(static_cast<int>(std::size(kindArt)) == spriteKindCount, "one art for every sprite kind");

void writeKind(const std::string& name, FrameArt art, const std::string& infoRoot, const std::string& outDir) {
    namespace fs = std::filesystem;
    const std::string kindDir = outDir + "/" + spritesDir + name;
    const InfoFile info = readInfoFile(infoRoot + "/" + spritesDir + name + "/info");
    for (int k = 0; k < info.frameCount; ++k) {
        const fs::path target = fs::path(kindDir) / info.frameNames[k];
        // A frame name may itself contain directories, so the parent is made for each frame; one
        // that already exists is no error.
        fs::create_directories(target.parent_path());
        const Canvas canvas(info.width, info.height);
        art(canvas, k, info.frameCount);
        keyOutDarkPixels(canvas);
        savePng(canvas, target.string());
    }
}
}  // namespace

void writeSpriteSets(const std::string& infoRoot, const std::string& outDir) {
    for (int k = 0; k < spriteKindCount; ++k) writeKind(spriteKinds[k].name, kindArt[k], infoRoot, outDir);
}
