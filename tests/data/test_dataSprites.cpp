// The sprite sets, icons and full-screen images that the build generates:
// every info file agrees with its images, black is only ever background, no
// frame's drawing reaches its edge, the rotating sets turn the right way, and
// the looks are told apart at a glance.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assets/spriteKinds.h"
#include "support/scratchDir.h"

namespace {
// Only the info comparison reads the source tree; images and the other checks use the build tree.
// Both macros must expand to string literals.
const std::string sourceDataDir = std::string(QUARVEX_SOURCE_DIR) + "/data";
const std::string builtDataDir = std::string(QUARVEX_BUILD_DIR) + "/data";

// Alpha plays no part in isBlack() or brightest(), so a fully transparent pixel still counts by
// its colour channels.
struct Rgba {
    int r, g, b, a;
    bool isBlack() const { return r == 0 && g == 0 && b == 0; }
    // The strongest channel, not an average: pure red (200, 0, 0) is as bright here as grey (200,
    // 200, 200). The tests' brightness limits are all on this scale.
    int brightest() const { return std::max({r, g, b}); }
};

// A loaded image as plain pixels, whatever format the file had.
struct Picture {
    // Pixels lie row by row from the top left. at() does no range check, so x and y must be inside
    // the picture.
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<Rgba> pixels;
    const Rgba& at(int x, int y) const { return pixels[y * width + x]; }
};

// A failed load marks the test as failed but does not stop it: the caller gets a 0x0 picture with
// no pixels, whose size then disagrees with what the info file says.
Picture loadPicture(const std::string& path) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    Picture picture;
    if (surface == nullptr) {
        ADD_FAILURE() << "cannot load " << path << ": " << IMG_GetError();
        return picture;
    }
    picture.width = surface->w;
    picture.height = surface->h;
    // Palette formats have no alpha mask, so such an image counts as having no alpha.
    picture.hasAlpha = surface->format->Amask != 0;
    SDL_LockSurface(surface);
    const int bpp = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            // Rows are stepped by pitch, since a surface may pad each row beyond width * bpp
            // bytes.
            const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bpp;
            Uint32 raw = 0;
            // Built byte by byte because a pixel may take 1 to 4 bytes: the three bytes 0x11,
            // 0x22, 0x33 give 0x332211. Reading a whole word would take in part of the next pixel.
            for (int i = 0; i < bpp; ++i) raw |= Uint32(p[i]) << (8 * i);  // little-endian host
            Uint8 r, g, b, a;
            SDL_GetRGBA(raw, surface->format, &r, &g, &b, &a);
            picture.pixels.push_back({r, g, b, a});
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return picture;
}

// A file that cannot be opened gives no lines. A final line feed adds no empty line, but a blank
// line after it does, and a carriage return stays in its line.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Both ranges are inclusive. The size range is tested on the width, and the height is held to it
// by having to equal the width.
struct KindRule {
    const char* name;
    int minFrames, maxFrames;
    int minSize, maxSize;
};

// What each kind must hold: the game indexes ship and alien frames by their
// angle, bonus frames by life modulo count.
const KindRule kindRules[] = {
    {"ship", shipFrames, shipFrames, 40, 40},
    {"thrustship", shipFrames, shipFrames, 40, 40},
    {"bullet", 1, 1, 4, 6},
    {"alien", alienFrames, alienFrames, 40, 40},
    {"dumbalien", alienFrames, alienFrames, 40, 40},
    {"alienbullet", 1, 1, 4, 6},
    {"healthbonus", 6, 12, 42, 42},
    {"shootbonus", 6, 12, 42, 42},
    {"hyperbonus", 6, 12, 42, 42},
};

// frameCount is what the info file claims and frames is what was loaded; the two differ when names
// are missing, so check frames.size() before indexing.
struct LoadedKind {
    int frameCount = 0, width = 0, height = 0;
    std::vector<Picture> frames;
};

// The info file holds the frame count, width and height on its first three lines, then one image
// file name a line, relative to the kind's own directory.
LoadedKind loadKind(const std::string& name) {
    const std::string dir = builtDataDir + "/sprites/" + name + "/";
    const std::vector<std::string> lines = readLines(dir + "info");
    LoadedKind kind;
    if (lines.size() < 3) {
        ADD_FAILURE() << name << "/info is shorter than three lines";
        return kind;
    }
    // Text that is not a number reads as 0, which loads no frames.
    kind.frameCount = std::atoi(lines[0].c_str());
    kind.width = std::atoi(lines[1].c_str());
    kind.height = std::atoi(lines[2].c_str());
    // Stops at whichever ends first, the count or the names: a count of 12 in a file of 13 lines
    // loads 10 frames, and the info test then reports the shortfall.
    for (int k = 0; k < kind.frameCount && 3 + k < static_cast<int>(lines.size()); ++k)
        kind.frames.push_back(loadPicture(dir + lines[3 + k]));
    return kind;
}

// Image rows grow downwards, so dy is negated to make angles run anticlockwise from the right, in
// 0 to 360. Straight up (0, -1) gives 90; straight down (0, 1) gives -90, returned as 270.
double degreesOf(double dx, double dy) {
    double a = std::atan2(-dy, dx) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

// The shorter way round the circle, at most 180: 354 and 6 differ by 348, returned as 12. The fmod
// lets callers pass angles beyond a full turn, such as a heading plus 180.
double angleBetween(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Direction, seen from the frame's centre, of its outermost bright pixels.
double outermostDirection(const Picture& frame) {
    // Offsets are taken from pixel centres, hence the 0.5 below: in a 40-pixel frame they run from
    // -19.5 to 19.5, so neither side outweighs the other.
    const double cx = frame.width / 2.0, cy = frame.height / 2.0;
    double farthest = 0.0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y).brightest() >= 80)
                farthest = std::max(farthest, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
    // The second pass adds up all bright pixels within 1.5 of the farthest distance, so a tip
    // several pixels wide is averaged instead of one pixel deciding the angle. It must use the
    // same brightness limit as the first pass.
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (frame.at(x, y).brightest() >= 80 && std::hypot(dx, dy) >= farthest - 1.5) sx += dx, sy += dy;
        }
    return degreesOf(sx, sy);
}

// Direction, seen from the frame's centre, of the pixels that pass `select`.
template <typename Select>
double directionOf(const Picture& frame, Select select) {
    // The sums need no division by the pixel count, as scaling both leaves the angle unchanged.
    // Pixels far from the centre pull harder than near ones. If none passes, the result is 0.
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (select(frame.at(x, y))) sx += x + 0.5 - frame.width / 2.0, sy += y + 0.5 - frame.height / 2.0;
    return degreesOf(sx, sy);
}

// Distances are straight lines in RGB space, from 0 to about 441 (black to white); pure red and
// pure blue are about 361 apart.
struct MeanColour {
    double r = 0, g = 0, b = 0;
    double distanceTo(const MeanColour& o) const {
        return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b));
    }
};

// Average colour of the clearly lit pixels (alpha-weighted for icons).
MeanColour litColour(const std::vector<Picture>& frames) {
    // All frames go into one average, so a turning sprite's colour does not depend on its angle.
    // With no lit pixel the result stays black.
    MeanColour mean;
    double weight = 0.0;
    for (const Picture& frame : frames)
        for (const Rgba& p : frame.pixels) {
            // Dim pixels weigh nothing, so background and dark shading do not pull the mean down.
            // In an icon, a bright pixel with alpha 51 weighs 0.2.
            const double w = (p.brightest() >= 100 ? 1.0 : 0.0) * (frame.hasAlpha ? p.a / 255.0 : 1.0);
            mean.r += p.r * w, mean.g += p.g * w, mean.b += p.b * w;
            weight += w;
        }
    if (weight > 0) mean.r /= weight, mean.g /= weight, mean.b /= weight;
    return mean;
}

// Black pixels that cannot be reached from the border through other black
// pixels lie inside the sprite: the game would punch holes there.
int enclosedBlackPixels(const Picture& frame) {
    // A flood fill from the border with its own stack, marking each black pixel it reaches.
    std::vector<bool> outside(frame.pixels.size(), false);
    std::vector<int> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
        const int i = y * frame.width + x;
        // A pixel is marked before it is pushed, so it enters the stack at most once and the fill
        // ends.
        if (outside[i] || !frame.pixels[i].isBlack()) return;
        outside[i] = true;
        todo.push_back(i);
    };
    for (int x = 0; x < frame.width; ++x) visit(x, 0), visit(x, frame.height - 1);
    for (int y = 0; y < frame.height; ++y) visit(0, y), visit(frame.width - 1, y);
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        // Undoes the index made in visit: in a 40-wide frame, 85 is x 5, y 2.
        const int x = i % frame.width, y = i / frame.width;
        // Only the four side neighbours are followed, so a black pocket that meets the outside
        // just at a corner counts as enclosed.
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    int enclosed = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) enclosed += frame.pixels[i].isBlack() && !outside[i];
    return enclosed;
}

class SpriteKindTest : public ::testing::TestWithParam<KindRule> {};

TEST_P(SpriteKindTest, InfoFileIsCopiedUnchangedFromTheRepository) {
    const std::string relative = std::string("/sprites/") + GetParam().name + "/info";
    const std::string source = readFile(sourceDataDir + relative);
    // Two empty strings would compare equal, so the source must have content for the match to mean
    // anything.
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(readFile(builtDataDir + relative), source);
}

TEST_P(SpriteKindTest, InfoFileAgreesWithItsImages) {
    const KindRule& rule = GetParam();
    // Read here as well because loadKind() does not pass on the number of lines, which is needed
    // to find surplus ones.
    const std::vector<std::string> lines = readLines(builtDataDir + "/sprites/" + rule.name + "/info");
    ASSERT_GE(lines.size(), 3u);
    const LoadedKind kind = loadKind(rule.name);
    EXPECT_GE(kind.frameCount, rule.minFrames);
    EXPECT_LE(kind.frameCount, rule.maxFrames);
    EXPECT_EQ(static_cast<int>(lines.size()), 3 + kind.frameCount) << "one name line per frame, nothing after";
    EXPECT_GE(kind.width, rule.minSize);
    EXPECT_LE(kind.width, rule.maxSize);
    EXPECT_EQ(kind.width, kind.height);
    for (size_t k = 3; k < lines.size(); ++k) {
        EXPECT_FALSE(lines[k].empty());
        EXPECT_EQ(lines[k].find('\r'), std::string::npos) << "line ends must be plain line feeds";
    }
    ASSERT_EQ(static_cast<int>(kind.frames.size()), kind.frameCount);
    for (size_t k = 0; k < kind.frames.size(); ++k) {
        EXPECT_EQ(kind.frames[k].width, kind.width) << rule.name << " frame " << k;
        EXPECT_EQ(kind.frames[k].height, kind.height) << rule.name << " frame " << k;
    }
}

TEST_P(SpriteKindTest, BlackIsOnlyBackgroundAndEveryFrameShowsSomething) {
    const LoadedKind kind = loadKind(GetParam().name);
    for (size_t k = 0; k < kind.frames.size(); ++k) {
        const Picture& frame = kind.frames[k];
        EXPECT_EQ(enclosedBlackPixels(frame), 0) << GetParam().name << " frame " << k;
        int lit = 0;
        for (const Rgba& p : frame.pixels) lit += p.brightest() >= 100;
        // At least a tenth of the frame must be lit, rounded down: 160 pixels of 40x40, 2 of 5x5.
        EXPECT_GE(lit, frame.width * frame.height / 10) << GetParam().name << " frame " << k << " is nearly empty";
    }
}

// Black is the game's see-through colour; anything else on the border would
// show the drawing cut off by its frame, as the sprite turns.
TEST_P(SpriteKindTest, EveryFrameKeepsAPixelClearOfItsEdge) {
    const LoadedKind kind = loadKind(GetParam().name);
    // Without this, a kind that loaded no frames would pass by looping over nothing.
    ASSERT_FALSE(kind.frames.empty());
    for (size_t k = 0; k < kind.frames.size(); ++k) {
        const Picture& frame = kind.frames[k];
        int onEdge = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == frame.width - 1 || y == frame.height - 1;
                onEdge += edge && !frame.at(x, y).isBlack();
            }
        EXPECT_EQ(onEdge, 0) << GetParam().name << " frame " << k << " touches its edge";
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, SpriteKindTest, ::testing::ValuesIn(kindRules),
                         [](const ::testing::TestParamInfo<KindRule>& info) {
                             // The kind's name becomes the end of the test's name. GoogleTest
                             // wants these unique and made of letters, digits or underscores, so a
                             // new kind's name must be too.
                             return std::string(info.param.name);
                         });

TEST(SpriteLooks, ShipFrameKPointsAlongSixKDegrees) {
    const LoadedKind ship = loadKind("ship");
    const LoadedKind thrust = loadKind("thrustship");
    // Fatal checks, because the loop below indexes both sets up to shipFrames.
    ASSERT_EQ(ship.frames.size(), static_cast<size_t>(shipFrames));
    ASSERT_EQ(thrust.frames.size(), static_cast<size_t>(shipFrames));
    for (int k = 0; k < shipFrames; ++k) {
        // The nose is the ship's outermost point; with thrust, the flame's tip behind it.
        EXPECT_LE(angleBetween(outermostDirection(ship.frames[k]), degreesPerFrame * k), 10.0)
            << "ship frame " << k;
        // The expected angle passes 360 in the second half of the turn; angleBetween() folds it
        // back.
        EXPECT_LE(angleBetween(outermostDirection(thrust.frames[k]), degreesPerFrame * k + 180.0), 10.0)
            << "thrust frame " << k;
    }
}

TEST(SpriteLooks, AlienFrameKFacesSixKDegreesAndTheStunnedOneFollows) {
    const LoadedKind alien = loadKind("alien");
    const LoadedKind dumb = loadKind("dumbalien");
    ASSERT_EQ(alien.frames.size(), static_cast<size_t>(alienFrames));
    ASSERT_EQ(dumb.frames.size(), static_cast<size_t>(alienFrames));
    // The upper limits on green and blue keep white highlights out, so no pixel can pass both this
    // test and whiteEye.
    auto redEye = [](const Rgba& p) { return p.r >= 200 && p.g < 120 && p.b < 120; };
    auto whiteEye = [](const Rgba& p) { return p.r >= 230 && p.g >= 230 && p.b >= 230; };
    for (int k = 0; k < alienFrames; ++k) {
        EXPECT_LE(angleBetween(directionOf(alien.frames[k], redEye), degreesPerFrame * k), 12.0)
            << "alien frame " << k;
        EXPECT_LE(angleBetween(directionOf(dumb.frames[k], whiteEye), degreesPerFrame * k), 12.0)
            << "dumb alien frame " << k;
    }
}

TEST(SpriteLooks, StunnedAlienHasAnotherColour) {
    const MeanColour chasing = litColour(loadKind("alien").frames);
    const MeanColour stunned = litColour(loadKind("dumbalien").frames);
    EXPECT_GE(chasing.distanceTo(stunned), 100.0);
}

TEST(SpriteLooks, BulletsAreBrightAndOfClearlyDifferentColours) {
    const LoadedKind player = loadKind("bullet");
    const LoadedKind alien = loadKind("alienbullet");
    ASSERT_EQ(player.frames.size(), 1u);
    ASSERT_EQ(alien.frames.size(), 1u);
    // The middle pixel of a 5-wide bullet is 2; an even width of 4 also gives 2, just right of and
    // below the centre.
    for (const Picture* shot : {&player.frames[0], &alien.frames[0]})
        EXPECT_GE(shot->at(shot->width / 2, shot->height / 2).brightest(), 220);
    EXPECT_GE(litColour(player.frames).distanceTo(litColour(alien.frames)), 150.0);
}

TEST(SpriteLooks, BonusesAnimateAndEachHasItsOwnColour) {
    const char* names[] = {"healthbonus", "shootbonus", "hyperbonus"};
    std::vector<MeanColour> colours;
    for (const char* name : names) {
        const LoadedKind bonus = loadKind(name);
        ASSERT_GE(bonus.frames.size(), 2u) << name;
        for (size_t k = 0; k < bonus.frames.size(); ++k) {
            // The last frame is compared with the first, since the animation wraps round.
            const size_t next = (k + 1) % bonus.frames.size();
            int changed = 0;
            for (size_t i = 0; i < bonus.frames[k].pixels.size(); ++i) {
                const Rgba& a = bonus.frames[k].pixels[i];
                const Rgba& b = bonus.frames[next].pixels[i];
                // Counts a pixel when its three channel changes add up to more than 30: 10 in each
                // does not count, 11 in each does.
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            }
            EXPECT_GE(changed, 10) << name << " frames " << k << " and " << next << " look the same";
        }
        // Pushed in the order of names, so the same index serves both in the messages below.
        colours.push_back(litColour(bonus.frames));
    }
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i + 1; j < colours.size(); ++j)
            EXPECT_GE(colours[i].distanceTo(colours[j]), 80.0) << names[i] << " and " << names[j];
}

TEST(HudIcons, AreThirtyPixelsSquareAndMatchTheirBonus) {
    const Picture hyperIcon = loadPicture(builtDataDir + "/h.png");
    const Picture shotIcon = loadPicture(builtDataDir + "/s.png");
    for (const Picture* icon : {&hyperIcon, &shotIcon}) {
        EXPECT_EQ(icon->width, 30);
        EXPECT_EQ(icon->height, 30);
        // Transparent corners let the stars of the HUD band show round the icon.
        EXPECT_TRUE(icon->hasAlpha);
        EXPECT_EQ(icon->at(0, 0).a, 0);
    }
    const MeanColour hyper = litColour(loadKind("hyperbonus").frames);
    const MeanColour shoot = litColour(loadKind("shootbonus").frames);
    // Relative, not a fixed distance: each icon need only be nearer to its own bonus's colour than
    // to the other's.
    EXPECT_LT(litColour({hyperIcon}).distanceTo(hyper), litColour({hyperIcon}).distanceTo(shoot));
    EXPECT_LT(litColour({shotIcon}).distanceTo(shoot), litColour({shotIcon}).distanceTo(hyper));
}

TEST(FullScreenImages, StarscapeIsADarkSkyThatNeverComesNearWhite) {
    const Picture sky = loadPicture(builtDataDir + "/starscape.png");
    ASSERT_EQ(sky.width, 640);
    ASSERT_EQ(sky.height, 480);
    double luminance = 0.0;
    int brightest = 0, stars = 0;
    for (const Rgba& p : sky.pixels) {
        // The weights add up to 1, so the mean below is on the 0 to 255 scale.
        luminance += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
        brightest = std::max(brightest, p.brightest());
        // Counts bright pixels, not separate stars: one covering four such pixels adds four.
        stars += p.brightest() >= 60;
    }
    EXPECT_LT(luminance / sky.pixels.size(), 25.0);
    EXPECT_LE(brightest, 210);
    EXPECT_GE(stars, 300) << "a field of stars, not an empty sky";
}

TEST(FullScreenImages, MainMenuIsFullScreenWithItsTitleStandingOut) {
    const Picture menu = loadPicture(builtDataDir + "/mainmenu.png");
    ASSERT_EQ(menu.width, 640);
    ASSERT_EQ(menu.height, 480);
    // The title fills the band of the first 170 rows with bright letters.
    int titlePixels = 0;
    // The size checks above keep these fixed bounds inside the picture. The band holds 108800
    // pixels, so 5000 is a little under 5% of it.
    for (int y = 0; y < 170; ++y)
        for (int x = 0; x < 640; ++x) titlePixels += menu.at(x, y).brightest() >= 220;
    EXPECT_GE(titlePixels, 5000);
}
}  // namespace
