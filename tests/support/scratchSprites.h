#pragma once
#include <SDL.h>

#include <string>
#include <vector>

// Sprite sets a test writes into data/sprites/<kind>/ of a scratch program
// directory, for the real SpriteSet to load.

// Saves `image` as the BMP `name` (which may name a subdirectory) in the
// kind's directory.
void writeSpriteFrame(const std::string& programDir, const std::string& kind, const std::string& name,
                      SDL_Surface* image);

// The kind's info file: the frame count, the declared size, then the frame
// names a line each.
void writeSpriteInfo(const std::string& programDir, const std::string& kind, int declaredW, int declaredH,
                     const std::vector<std::string>& frames);

// An info file of any text, for the broken ones.
void writeSpriteInfoText(const std::string& programDir, const std::string& kind, const std::string& text);
