#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "infoFile.h"
#include "outputs.h"
#include "spriteArt.h"

namespace {
struct SpriteKind {
    const char* name;
    FrameArt art;
};

constexpr SpriteKind spriteKinds[] = {
    {"ship", drawShipFrame},
    {"thrustship", drawThrustShipFrame},
    {"bullet", drawPlayerBullet},
    {"alien", drawAlienFrame},
    {"dumbalien", drawDumbAlienFrame},
    {"alienbullet", drawAlienBullet},
    {"healthbonus", drawHealthBonusFrame},
    {"shootbonus", drawShootBonusFrame},
    {"hyperbonus", drawHyperBonusFrame},
};

void writeKind(const SpriteKind& kind, const std::string& infoRoot, const std::string& outDir) {
    namespace fs = std::filesystem;
    const std::string kindDir = outDir + "/sprites/" + kind.name;
    const InfoFile info = readInfoFile(infoRoot + "/sprites/" + kind.name + "/info");
    for (int k = 0; k < info.frameCount; ++k) {
        const fs::path target = fs::path(kindDir) / info.frameNames[k];
        fs::create_directories(target.parent_path());
        const Canvas canvas(info.width, info.height);
        kind.art(canvas, k, info.frameCount);
        keyOutDarkPixels(canvas);
        savePng(canvas, target.string());
    }
}
}  // namespace

void writeSpriteSets(const std::string& infoRoot, const std::string& outDir) {
    for (const SpriteKind& kind : spriteKinds) writeKind(kind, infoRoot, outDir);
}
