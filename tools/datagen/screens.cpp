#include "assets/dataFileNames.h"
#include "bonusArt.h"
#include "game/playfield.h"
#include "outputs.h"
#include "screensArt.h"

namespace {
// The HUD's icons fill its band's height.
constexpr int iconSize = hudBandHeight;
}  // namespace

void writeScreensAndIcons(const std::string& outDir, const std::string& fontPath) {
    {
        const Canvas starscape(playfieldWidth, playfieldHeight);
        drawStarscape(starscape);
        savePng(starscape, outDir + "/" + backgroundFile);
    }
    {
        const FontFace font(fontPath);
        const Canvas menu(playfieldWidth, playfieldHeight);
        drawMainMenu(menu, font);
        savePng(menu, outDir + "/" + menuImageFile);
    }
    // Icons carry alpha so that they blend into the HUD band over the stars.
    const Canvas hyperIcon(iconSize, iconSize, CAIRO_FORMAT_ARGB32);
    drawBonusIcon(hyperIcon, hyperLook());
    savePng(hyperIcon, outDir + "/" + hyperIconFile);
    const Canvas shootIcon(iconSize, iconSize, CAIRO_FORMAT_ARGB32);
    drawBonusIcon(shootIcon, shootLook());
    savePng(shootIcon, outDir + "/" + shotIconFile);
}
