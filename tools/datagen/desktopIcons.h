#pragma once
#include <string>

// The name the desktop file and the metainfo give the icon.
inline constexpr const char* desktopIconName = "io.github.quarvex.Quarvex";

// The application icon in the hicolor theme layout under `themeRoot`:
// hicolor/<n>x<n>/apps/<name>.png for each size and hicolor/scalable/apps/<name>.svg.
void writeDesktopIcons(const std::string& themeRoot);

// The browser version's app icons in `dir`: the tile at the sizes a web app
// manifest asks for, quarvex-<n>.png; the SVG is the scalable desktop icon's.
void writeWebAppIcons(const std::string& dir);
