#pragma once
#include <string_view>

#include "game/playfield.h"

// Each kind's set lies in its own directory under spritesDir in the data.
inline constexpr const char* spritesDir = "sprites/";

// The nine sprite kinds in their loading order: each one's directory under
// spritesDir and the fewest frames its set must hold. The loader refuses
// a shorter set; the data generator draws what the info files list. The
// build reads the names from this table (tools/CMakeLists.txt), from each
// line that starts with an entry.
struct SpriteKind {
    const char* name;
    int framesNeeded;
};

// Ships are drawn by their angle, 0 up to a turn step short of a full turn.
inline constexpr int shipFrames = fullTurn / degreesPerFrame;
// An alien's angle runs up to the full turn itself.
inline constexpr int alienFrames = fullTurn / degreesPerFrame + 1;
// Bullets show their first frame; bonuses cycle through what they have.
inline constexpr int otherFrames = 1;

inline constexpr SpriteKind spriteKinds[] = {
    {"ship", shipFrames},         {"thrustship", shipFrames},  {"bullet", otherFrames},
    {"alien", alienFrames},       {"dumbalien", alienFrames},  {"alienbullet", otherFrames},
    {"healthbonus", otherFrames}, {"shootbonus", otherFrames}, {"hyperbonus", otherFrames},
};
inline constexpr int spriteKindCount = sizeof spriteKinds / sizeof spriteKinds[0];

// A name outside the table needs one frame.
constexpr int framesNeeded(std::string_view kind) {
    for (const SpriteKind& known : spriteKinds) {
        if (kind == known.name) {
            return known.framesNeeded;
        }
    }
    return otherFrames;
}
