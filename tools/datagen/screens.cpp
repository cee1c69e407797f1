#include "bonusArt.h"
#include "outputs.h"
#include "screensArt.h"

namespace {
constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr int iconSize = 30;
}  // namespace

void writeScreensAndIcons(const std::string& outDir, const std::string& fontPath) {
    {
        const Canvas starscape(screenWidth, screenHeight);
        drawStarscape(starscape);
        savePng(starscape, outDir + "/starscape.png");
    }
    {
        const FontFace font(fontPath);
        const Canvas menu(screenWidth, screenHeight);
        drawMainMenu(menu, font);
        savePng(menu, outDir + "/mainmenu.png");
    }
    // Icons carry alpha so that they blend into the HUD band over the stars.
    const Canvas hyperIcon(iconSize, iconSize, CAIRO_FORMAT_ARGB32);
    drawBonusIcon(hyperIcon, hyperLook());
    savePng(hyperIcon, outDir + "/h.png");
    const Canvas shootIcon(iconSize, iconSize, CAIRO_FORMAT_ARGB32);
    drawBonusIcon(shootIcon, shootLook());
    savePng(shootIcon, outDir + "/s.png");
}
