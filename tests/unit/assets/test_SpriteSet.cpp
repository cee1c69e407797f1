/*
 * Checks how SpriteSet turns a kind's info text and images into frames, and how it ends the
 * program when they are unfit. layOut writes a fixture into a scratch program directory and makes
 * that directory current, so a set has to be built after the call. Images are of one colour with a
 * black corner, so a single pixel tells which file a frame came from. Refused sets are built in a
 * child process, where the exit code and the whole error stream are compared. The fixture opens
 * the global screen, which every set is given.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/SpriteSet.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "assets/spriteKinds.h"
#include "support/scratchDir.h"
#include "support/scratchSprites.h"
#include "support/sdlTestEnvironment.h"

namespace {

constexpr Uint32 red = 0xC02010;
constexpr Uint32 green = 0x10C020;
constexpr Uint32 blue = 0x2010C0;
constexpr Uint32 white = 0xFFFFFF;

// A real BMP of one colour, with its top-left pixel black.
void writeImage(const std::string& programDir, const std::string& kind, const std::string& name, Uint32 rgb) {
    // No case in loadCases declares 4 by 3, so there an image's own size can't be mistaken for the
    // declared one.
    SDL_Surface* image = plainSurface(4, 3, rgb);
    SDL_Rect corner = {0, 0, 1, 1};
    // The corner is there for the transparency test. Colour checks on a frame read (1, 1) or (2,
    // 1) instead, to stay clear of it.
    fillRgb(image, &corner, 0x000000);
    writeSpriteFrame(programDir, kind, name, image);
    SDL_FreeSurface(image);
}

// A scratch program directory holding one kind's info file and images.
struct KindFixture {
    std::string kind;
    // An empty text still makes a file, one with no lines, and is refused with another message
    // than a missing file.
    std::optional<std::string> info;  // none: no info file at all
    // Keyed by file name, so the map's order is alphabetical and says nothing about the order of
    // the frames.
    std::map<std::string, Uint32> images;
};

// Builds the fixture on disk and points the program directory at it. The root is returned for
// tests that must know an image's real path.
std::string layOut(const std::string& scratchName, const KindFixture& fixture) {
    const std::string root = makeScratchDir("spriteSet/" + scratchName);
    // Made even for a fixture with neither info nor images, so the missing info file is what the
    // loader stumbles on.
    std::filesystem::create_directories(root + "/data/sprites/" + fixture.kind);
    if (fixture.info) {
        writeSpriteInfoText(root, fixture.kind, *fixture.info);
    }
    for (const auto& [name, rgb] : fixture.images) {
        writeImage(root, fixture.kind, name, rgb);
    }
    // This setting is global and outlives the call: it holds until the next layOut or
    // setProgramDir.
    setProgramDir(root);
    return root;
}

// Lets one image serve many frames: shipFrames - 1 lines of "a.bmp" need a single file on disk.
std::string repeatedLines(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line + "\n";
    return text;
}

class SpriteSetTest : public ::testing::Test {
protected:
    void SetUp() override { openTestScreen(); }
};

struct LoadCase {
    const char* label;
    KindFixture fixture;
    // Count, width and height are the leading integers of the first three lines: "-5px" gives -5,
    // "tall" gives 0.
    int count;
    int width;
    int height;
    // In the order of the names in the info text: c.bmp, a.bmp, b.bmp in the first case give blue,
    // red, green.
    std::vector<Uint32> frameColours;
};

// clang-format off
const LoadCase loadCases[] = {
    {"plain file, frames in listed order, declared size kept",
     {"bullet", "3\n32\n24\nc.bmp\na.bmp\nb.bmp\n", {{"a.bmp", red}, {"b.bmp", green}, {"c.bmp", blue}}},
     3, 32, 24, {blue, red, green}},
    {"text after the numbers is ignored",
     {"bullet", "2 frames\n  17 wide\n-5px\nb.bmp\na.bmp\n", {{"a.bmp", red}, {"b.bmp", green}}},
     2, 17, -5, {green, red}},
    {"empty and lettered number lines read 0",
     {"bullet", "1\n\ntall\na.bmp\n", {{"a.bmp", red}}},
     1, 0, 0, {red}},
    {"carriage return stays part of the name",
     {"bullet", "1\r\n16\r\n8\r\na.bmp\r\n", {{"a.bmp\r", green}, {"a.bmp", red}}},
     1, 16, 8, {green}},
    {"names past the count are never read",
     {"healthbonus", "2\n8\n8\na.bmp\nb.bmp\nmissing.bmp\n", {{"a.bmp", red}, {"b.bmp", blue}}},
     2, 8, 8, {red, blue}},
    {"name with a directory, last line without line end",
     {"hyperbonus", "1\n8\n8\nlooks/a.bmp", {{"looks/a.bmp", blue}}},
     1, 8, 8, {blue}},
};
// clang-format on

TEST_F(SpriteSetTest, LoadsFramesAndDeclaredSizeFromInfo) {
    for (const LoadCase& c : loadCases) {
        SCOPED_TRACE(c.label);
        layOut("load", c.fixture);
        SpriteSet set(c.fixture.kind, screen);
        EXPECT_EQ(set.getFrameCount(), c.count);
        EXPECT_EQ(set.getWidth(), c.width);
        EXPECT_EQ(set.getHeight(), c.height);
        const std::vector<SDL_Surface*> frames = set.getFrames();
        // Must stop the test on a mismatch, since the loop below indexes frameColours by frame
        // number.
        ASSERT_EQ(frames.size(), c.frameColours.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            SDL_Surface* frame = set.getFrame(static_cast<int>(k));
            ASSERT_NE(frame, nullptr);
            // Both ways of asking must give the same surface, not an equal copy.
            EXPECT_EQ(frames[k], frame);
            // The image keeps its own size; only the declared one is the set's.
            EXPECT_EQ(frame->w, 4);
            EXPECT_EQ(frame->h, 3);
            EXPECT_EQ(pixelAt(frame, 2, 1), c.frameColours[k]) << "frame " << k;
        }
    }
}

TEST_F(SpriteSetTest, GetFramesHandsOutACopyOfTheList) {
    layOut("copy", {"bullet", "2\n4\n3\na.bmp\nb.bmp\n", {{"a.bmp", red}, {"b.bmp", green}}});
    SpriteSet set("bullet", screen);
    std::vector<SDL_Surface*> frames = set.getFrames();
    // Empties the caller's vector only. The set must still hold both entries, and their surfaces
    // must still be readable.
    frames.clear();
    ASSERT_EQ(set.getFrames().size(), 2u);
    EXPECT_EQ(pixelAt(set.getFrame(1), 1, 1), green);
}

TEST_F(SpriteSetTest, FramesAreInScreenFormatAndBlackIsTransparent) {
    layOut("key", {"bullet", "1\n4\n3\na.bmp\n", {{"a.bmp", red}}});
    SpriteSet set("bullet", screen);
    SDL_Surface* frame = set.getFrame(0);
    EXPECT_EQ(frame->format->BitsPerPixel, screen->format->BitsPerPixel);
    // Depth alone is not enough: two formats of the same depth can keep their channels in a
    // different order.
    EXPECT_EQ(frame->format->Rmask, screen->format->Rmask);
    EXPECT_EQ(frame->format->Gmask, screen->format->Gmask);
    EXPECT_EQ(frame->format->Bmask, screen->format->Bmask);
    // Keyed without run-length acceleration, which SDL would apply at the first blit.
    EXPECT_EQ(frame->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK | SDL_RLEACCEL), Uint32(SDL_SRCCOLORKEY));

    // White differs from both the key and the image, so a pixel that was not drawn shows up as
    // white.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0xFF, 0xFF, 0xFF));
    // SDL takes only the position from this rectangle. The 4 by 3 image then covers x 100 to 103
    // and y 50 to 52, which makes (103, 52) its last pixel and (104, 52) the first one outside.
    SDL_Rect at = {100, 50, 0, 0};
    ASSERT_EQ(SDL_BlitSurface(frame, nullptr, screen, &at), 0);
    EXPECT_EQ(pixelAt(screen, 100, 50), white);  // the black corner
    EXPECT_EQ(pixelAt(screen, 101, 50), red);
    EXPECT_EQ(pixelAt(screen, 103, 52), red);
    EXPECT_EQ(pixelAt(screen, 104, 52), white);  // past the image
}

TEST_F(SpriteSetTest, TheGamesOwnNineSetsLoad) {
    // Uses the built data directory in place of a scratch one, so a bad edit to a real info file
    // or a lost image fails here.
    setProgramDir(QUARVEX_BUILD_DIR);
    for (const SpriteKind& kind : spriteKinds) {
        SCOPED_TRACE(kind.name);
        SpriteSet set(kind.name, screen);
        // framesNeeded is a minimum, so a set may hold more frames than its kind asks for.
        EXPECT_GE(set.getFrameCount(), kind.framesNeeded);
        EXPECT_GT(set.getWidth(), 0);
        EXPECT_GT(set.getHeight(), 0);
        for (int k = 0; k < set.getFrameCount(); ++k) {
            EXPECT_NE(set.getFrame(k), nullptr) << "frame " << k;
        }
    }
}

// One whole line on the error stream, nothing else.
::testing::Matcher<const std::string&> errorLine(const std::string& line) { return ::testing::Eq(line + "\n"); }

// A fixture that must end the program with exit code 1. The message is either written out in the
// table or, where missingImage is set, put together in the test.
struct RefusedCase {
    const char* label;
    KindFixture fixture;
    std::string expectedLine;  // empty: the image library's message for missingImage
    const char* missingImage;
};

// The info messages name the file with a literal "progdir:" prefix, so they can be written here
// without knowing the scratch directory.
const std::string bulletInfo = "Error in file progdir:data/sprites/bullet/info: ";

// clang-format off
const RefusedCase refusedCases[] = {
    {"no info file", {"bullet", std::nullopt, {}}, "Error opening file progdir:data/sprites/bullet/info", nullptr},
    {"count 0", {"bullet", "0\n8\n8\n", {}}, bulletInfo + "0 frames declared, at least 1 needed", nullptr},
    {"negative count", {"shootbonus", "-2\n8\n8\na.bmp\n", {{"a.bmp", red}}},
     "Error in file progdir:data/sprites/shootbonus/info: -2 frames declared, at least 1 needed", nullptr},
    {"empty count line", {"bullet", "\n8\n8\na.bmp\n", {{"a.bmp", red}}},
     bulletInfo + "0 frames declared, at least 1 needed", nullptr},
    {"ship short of a full turn",
     {"ship", (std::to_string(shipFrames - 1) + "\n8\n8\n" + repeatedLines("a.bmp", shipFrames - 1)),
      {{"a.bmp", red}}},
     "Error in file progdir:data/sprites/ship/info: " + std::to_string(shipFrames - 1) +
         " frames declared, at least " + std::to_string(shipFrames) + " needed",
     nullptr},
    {"alien without the 360 degree look",
     {"dumbalien", (std::to_string(alienFrames - 1) + "\n8\n8\n" + repeatedLines("a.bmp", alienFrames - 1)),
      {{"a.bmp", red}}},
     "Error in file progdir:data/sprites/dumbalien/info: " + std::to_string(alienFrames - 1) +
         " frames declared, at least " + std::to_string(alienFrames) + " needed",
     nullptr},
    {"empty file", {"bullet", "", {}}, bulletInfo + "only 0 lines, 3 needed", nullptr},
    {"no height line", {"bullet", "1\n8\n", {}}, bulletInfo + "only 2 lines, 3 needed", nullptr},
    {"one name short", {"bullet", "2\n8\n8\na.bmp\n", {{"a.bmp", red}}},
     bulletInfo + "only 4 lines, 5 needed", nullptr},
    {"one name short, last line without line end", {"bullet", "2\n8\n8\na.bmp", {{"a.bmp", red}}},
     bulletInfo + "only 4 lines, 5 needed", nullptr},
    {"missing second image", {"bullet", "2\n8\n8\na.bmp\nb.bmp\n", {{"a.bmp", red}}}, "", "b.bmp"},
    {"carriage-return name with no such file", {"bullet", "1\r\n8\r\n8\r\na.bmp\r\n", {{"a.bmp", red}}},
     "", "a.bmp\r"},
};
// clang-format on

TEST_F(SpriteSetTest, RefusedSetsEndTheProgramWithOneLine) {
    for (const RefusedCase& c : refusedCases) {
        SCOPED_TRACE(c.label);
        const std::string root = layOut("refused", c.fixture);
        std::string expected = c.expectedLine;
        if (c.missingImage != nullptr) {
            // Unlike the info messages, this one depends on the real path, so it is built from the
            // root that layOut returned.
            const std::string imagePath = root + "/data/sprites/" + c.fixture.kind + "/" + c.missingImage;
            expected = "Error loading image: " + imageLoadError(imagePath);
        }
        // The constructor runs in a child process, so its exit leaves this loop free to go on. The
        // matcher compares the whole stream, and one extra line fails the case.
        EXPECT_EXIT(SpriteSet(c.fixture.kind, screen), ::testing::ExitedWithCode(1), errorLine(expected));
    }
}

}  // namespace
