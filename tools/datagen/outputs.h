#pragma once
#include <string>

// Each writer fills its part of the data directory `outDir`.

// Every frame that the info files under `infoRoot`/sprites list.
void writeSpriteSets(const std::string& infoRoot, const std::string& outDir);

// starscape.png, mainmenu.png and the HUD icons h.png and s.png.
void writeScreensAndIcons(const std::string& outDir, const std::string& fontPath);

// The eight effects and the two music tracks under sounds/.
void writeSounds(const std::string& outDir);
