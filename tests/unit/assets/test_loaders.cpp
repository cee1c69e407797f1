/*
 * Checks the loaders that fill the game's global handles for joystick, fonts, images, icons and
 * audio, with files present, missing or damaged. Tests that need a gap in the data point the
 * program directory at a scratch one and write just the files that should be found. A missing font
 * or full-screen image ends the program, so those loaders run in a child process. Missing icons
 * and sounds only leave a null handle, and a missing audio device turns soundEnabled off. As the
 * handles are shared, image, font and audio tests release what they loaded before another load
 * follows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/dataFiles.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Red and blue differ in both colours, so a swapped channel order changes the value read back.
constexpr Uint32 orange = 0xE08020;
constexpr Uint32 teal = 0x20A0A0;

// A real 24-bit BMP of one colour. IMG_Load goes by the content, so it may
// carry a .png name.
void writeImage(const std::string& path, Uint32 rgb) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The depth of 24 with no alpha is what the full-screen image test later expects to find
    // unchanged.
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 4, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    // A fatal check in a helper leaves only the helper: the calling test is marked as failed but
    // goes on.
    ASSERT_NE(image, nullptr);
    // Splits 0xRRGGBB into its channels: 0xE08020 gives E0, 80 and 20.
    SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    ASSERT_EQ(SDL_SaveBMP(image, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(image);
}

// Reads a pixel as 0xRRGGBB whatever the surface's depth, so converted and unconverted images can
// be compared with the same constants.
Uint32 colourAt(SDL_Surface* surface, int x, int y) {
    SDL_LockSurface(surface);
    // Rows are found by pitch, not by width, because SDL pads them: five 24-bit pixels take 15
    // bytes, but the next row starts after 16.
    const Uint8* p =
        static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
    Uint32 raw = 0;
    // Gathers the pixel byte by byte, lowest first, so a 3-byte pixel is read without touching its
    // neighbour. This agrees with SDL's pixel value on a little-endian machine.
    for (int i = 0; i < surface->format->BytesPerPixel; ++i) raw |= Uint32(p[i]) << (8 * i);
    SDL_UnlockSurface(surface);
    Uint8 r, g, b;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

// Makes a program directory with its data folders and switches the loaders to it. The caller adds
// the files that should be found.
std::string scratchProgramDir(const std::string& name) {
    const std::string root = makeScratchDir("resources/" + name);
    std::filesystem::create_directories(root + "/data/sounds");
    setProgramDir(root);
    return root;
}

// Takes the pointer by reference so that the global itself becomes null. A handle that is already
// null is fine, as SDL_FreeSurface ignores it.
void freeImage(SDL_Surface*& handle) {
    SDL_FreeSurface(handle);
    handle = nullptr;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { openTestScreen(); }
};

TEST_F(ResourcesTest, NoJoystickGivesAOneLineReportAndOpensNothing) {
    // SDL can count joysticks only once this subsystem runs.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "this check needs a machine with no joystick";
    // Cleared first, so the last check can't be upset by a handle left from earlier.
    joystick = nullptr;
    CaptureStdout();
    detectJoysticks();
    EXPECT_EQ(GetCapturedStdout(), "Joysticks found: 0\n");
    EXPECT_EQ(joystick, nullptr);
}

TEST_F(ResourcesTest, FontsOpenAtTheirThreeSizes) {
    loadFonts();  // from the game's own data directory
    ASSERT_NE(smallFont, nullptr);
    ASSERT_NE(mediumFont, nullptr);
    ASSERT_NE(largeFont, nullptr);
    // The reference fonts come from the same file as the loaded ones, so a difference in height or
    // ascent can only come from the point size.
    const std::string path = resolvePath(std::string(dataDir) + fontFile);
    const struct {
        TTF_Font* loaded;
        int points;
    } sizes[] = {{smallFont, 16}, {mediumFont, 30}, {largeFont, 40}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.points);
        TTF_Font* reference = TTF_OpenFont(path.c_str(), size.points);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(TTF_FontHeight(size.loaded), TTF_FontHeight(reference));
        EXPECT_EQ(TTF_FontAscent(size.loaded), TTF_FontAscent(reference));
        TTF_CloseFont(reference);
    }
    // Goes through the addresses of the globals, so that each one is nulled as well as closed and
    // no dangling font stays behind.
    for (TTF_Font** font : {&smallFont, &mediumFont, &largeFont}) {
        TTF_CloseFont(*font);
        *font = nullptr;
    }
}

TEST_F(ResourcesTest, MissingFontEndsTheProgram) {
    const std::string root = scratchProgramDir("noFont");
    // TTF_OpenFont needs the library started, and no loadFonts call in this test has done so yet.
    TTF_Init();
    // This failure is wanted: it leaves in SDL_GetError the text that loadFonts should print for
    // the same path and size.
    EXPECT_EQ(TTF_OpenFont((root + "/data/" + fontFile).c_str(), 16), nullptr);
    const std::string expected = std::string("Error opening font: ") + SDL_GetError() + "\n";
    EXPECT_EXIT(loadFonts(), ExitedWithCode(1), ::testing::Eq(expected));
}

TEST_F(ResourcesTest, FullScreenImagesAreLoadedAsTheyAre) {
    const std::string root = scratchProgramDir("images");
    writeImage(root + "/data/starscape.png", orange);
    writeImage(root + "/data/mainmenu.png", teal);
    loadImages();
    ASSERT_NE(background, nullptr);
    ASSERT_NE(menuImage, nullptr);
    // (4, 3) is the last pixel of the 5 by 4 image, so its far corner must have arrived too.
    EXPECT_EQ(colourAt(background, 4, 3), orange);
    EXPECT_EQ(colourAt(menuImage, 4, 3), teal);
    // Neither converted to the screen's format nor colour-keyed.
    for (SDL_Surface* image : {background, menuImage}) {
        EXPECT_EQ(image->format->BitsPerPixel, 24);
        EXPECT_EQ(image->flags & SDL_SRCCOLORKEY, 0u);
    }
    freeImage(background);
    freeImage(menuImage);
}

TEST_F(ResourcesTest, MissingFullScreenImageEndsTheProgramWithOneLine) {
    // When both images are missing, the background's line alone is expected. That pins the order
    // of the two loads, since the first failure ends the program before the second is tried.
    const struct {
        const char* label;
        bool haveBackground;
        bool haveMenu;
        const char* fixedText;
        const char* failingFile;
    } cases[] = {
        {"no background", false, true, "Error loading background: ", "starscape.png"},
        {"neither image: the menu is never tried", false, false, "Error loading background: ", "starscape.png"},
        {"no menu image", true, false, "Error loading main menu: ", "mainmenu.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string root = scratchProgramDir("noImage");
        if (c.haveBackground) writeImage(root + "/data/starscape.png", orange);
        if (c.haveMenu) writeImage(root + "/data/mainmenu.png", teal);
        // The library's part of the message is fetched for the very path that fails, so the table
        // holds only the game's own words.
        const std::string expected = c.fixedText + imageLoadError(root + "/data/" + c.failingFile) + "\n";
        EXPECT_EXIT(loadImages(), ExitedWithCode(1), ::testing::Eq(expected));
    }
}

// libpng has its own say about a damaged file; the player still gets one line.
TEST_F(ResourcesTest, DamagedFullScreenImageEndsTheProgramWithOneLine) {
    const std::string root = scratchProgramDir("damagedImage");
    const std::string built = readFile(std::string(QUARVEX_BUILD_DIR) + "/data/starscape.png");
    // The first half keeps the PNG signature, so the file is still taken for a PNG and fails only
    // while it is decoded.
    writeFile(root + "/data/starscape.png", built.substr(0, built.size() / 2));
    // A good menu image leaves the background as the one possible cause of the exit.
    writeImage(root + "/data/mainmenu.png", teal);
    const std::string expected =
        "Error loading background: " + imageLoadError(root + "/data/starscape.png") + "\n";
    EXPECT_EXIT(loadImages(), ExitedWithCode(1), ::testing::Eq(expected));
}

TEST_F(ResourcesTest, MissingIconsAreToleratedSilently) {
    const struct {
        const char* label;
        bool haveHyper;
        bool haveShot;
    } cases[] = {{"both", true, true}, {"no hyperspace icon", false, true}, {"neither", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string root = scratchProgramDir("icons");
        if (c.haveHyper) writeImage(root + "/data/h.png", orange);
        if (c.haveShot) writeImage(root + "/data/s.png", teal);
        CaptureStderr();
        loadIcons();
        EXPECT_EQ(GetCapturedStderr(), "");
        // Compares presence with expectation in one check: an icon must be loaded if its file is
        // there and null if it is not.
        ASSERT_EQ(hyperIcon != nullptr, c.haveHyper);
        ASSERT_EQ(shotIcon != nullptr, c.haveShot);
        if (hyperIcon != nullptr) {
            EXPECT_EQ(colourAt(hyperIcon, 0, 0), orange);
        }
        if (shotIcon != nullptr) {
            EXPECT_EQ(colourAt(shotIcon, 0, 0), teal);
        }
        // Nulling the handles between cases keeps an icon of the first case from passing for one
        // loaded in the next.
        freeImage(hyperIcon);
        freeImage(shotIcon);
    }
}

// --- Audio, on SDL's dummy audio driver ---

void appendLittleEndian(std::string& bytes, Uint32 value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A mono 16-bit PCM WAV at the mixer's own rate, so the mixer only widens it
// to stereo: its chunk then holds exactly 4 bytes per sample.
void writeWav(const std::string& path, int samples) {
    constexpr int rate = 22050;
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 100 samples give 36 + 200 = 236 in a file of
    // 244 bytes.
    appendLittleEndian(bytes, 36 + samples * 2, 4);
    bytes += "WAVEfmt ";
    // Length of the format block that follows, up to the bits per sample.
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);  // PCM
    appendLittleEndian(bytes, 1, 2);  // mono
    appendLittleEndian(bytes, rate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. They must agree with
    // each other: mono at 16 bits is 2 bytes a frame.
    appendLittleEndian(bytes, rate * 2, 4);
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 16, 2);
    bytes += "data";
    appendLittleEndian(bytes, samples * 2, 4);
    // A rising ramp cut to 16 bits: sample 126 is 65142, and sample 127 would be 65659 but wraps
    // to 123.
    for (int i = 0; i < samples; ++i) appendLittleEndian(bytes, (i * 517) & 0xFFFF, 2);
    writeFile(path, bytes);
}

// Taken from the game's own table, so an added effect is covered here without a change.
constexpr int effectCount = static_cast<int>(std::size(chunkFiles));

// Each file a different length, so a chunk shows which file it came from.
int samplesOf(int fileIndex) { return 100 * (fileIndex + 1); }

// Writes a WAV for each effect but the one named. A name that is not in the table leaves nothing
// out.
void writeSoundFixture(const std::string& root, const std::string& missing) {
    for (int i = 0; i < effectCount; ++i) {
        if (chunkFiles[i].name != missing) {
            writeWav(root + "/data/" + soundsDir + chunkFiles[i].name, samplesOf(i));
        }
    }
}

class AudioTest : public ResourcesTest {
protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        // Audio is started before loadAudio runs. The test without a device has to undo this
        // first.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    }
    // Runs even if a fatal check cut the test short, so an open mixer does not reach the next
    // test.
    void TearDown() override { closeGameAudio(); }
};

TEST_F(AudioTest, OpensTheMixerAndLoadsEachEffectIntoItsHandle) {
    for (const std::string missing : {"", "shot.wav", "extrahealth.wav"}) {
        SCOPED_TRACE("missing: " + missing);
        const std::string root = scratchProgramDir("audio");
        writeSoundFixture(root, missing);
        CaptureStderr();
        loadAudio();
        EXPECT_EQ(GetCapturedStderr(), "");  // missing files and tracks say nothing
        EXPECT_TRUE(soundEnabled);

        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
        EXPECT_EQ(frequency, 22050);
        EXPECT_EQ(format, AUDIO_S16MSB);
        EXPECT_EQ(channels, 2);
        // An argument of -1 changes nothing and only returns the present number of channels.
        EXPECT_EQ(Mix_AllocateChannels(-1), 8);

        for (int i = 0; i < effectCount; ++i) {
            SCOPED_TRACE(chunkFiles[i].name);
            Mix_Chunk* chunk = *chunkFiles[i].chunk;
            // Only the missing effect may be null. The others must still sit in their own handles,
            // not moved up by one.
            if (chunkFiles[i].name == missing) {
                EXPECT_EQ(chunk, nullptr);
            } else {
                ASSERT_NE(chunk, nullptr);
                // The first file has 100 samples and must give 400 bytes, the second 800. Changing
                // the byte order for the mixer does not alter the length.
                EXPECT_EQ(chunk->alen, Uint32(samplesOf(i) * 4));
            }
        }
        // The scratch directory holds no music, so both tracks stay null while soundEnabled is
        // still true.
        EXPECT_EQ(gameMusic, nullptr);
        EXPECT_EQ(menuMusic, nullptr);
        // The next pass must open the mixer afresh. After the last pass TearDown closes it again,
        // so closeGameAudio has to bear two calls in a row.
        closeGameAudio();
    }
}

TEST_F(AudioTest, WithoutAnAudioDeviceTheGameIsSilent) {
    const std::string root = scratchProgramDir("noDevice");
    writeSoundFixture(root, "");
    // SetUp started audio with a working driver. SDL reads the variable when audio starts, so it
    // must be stopped for the bad name to count.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string savedDriver = driver != nullptr ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);

    // Set to true first, so that false afterwards is loadAudio's own doing.
    soundEnabled = true;
    CaptureStderr();
    loadAudio();
    const std::string error = GetCapturedStderr();
    // Read before any other SDL call can replace the text.
    const std::string libraryText = SDL_GetError();
    // The variable is put back before the checks, so later tests get their driver whatever these
    // show.
    if (savedDriver.empty()) {
        unsetenv("SDL_AUDIODRIVER");
    } else {
        setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    }
    // SDL counts audio as started even without a driver; start it afresh later.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    EXPECT_FALSE(soundEnabled);
    EXPECT_FALSE(libraryText.empty());
    EXPECT_EQ(error, "Error opening audio: " + libraryText + "\n");
    // All the effect files exist in this fixture, so a null handle comes from the missing device
    // and not from a missing file.
    for (const ChunkFile& file : chunkFiles) {
        EXPECT_EQ(*file.chunk, nullptr) << file.name;
    }
}

TEST_F(AudioTest, TheGamesOwnSoundsAndTracksAllLoad) {
    loadAudio();  // from the game's own data directory
    ASSERT_TRUE(soundEnabled);
    for (const ChunkFile& file : chunkFiles) {
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(*file.chunk, nullptr) << file.name;
        EXPECT_GT((*file.chunk)->alen, 0u) << file.name;
    }
    EXPECT_NE(gameMusic, nullptr);
    EXPECT_NE(menuMusic, nullptr);
}

}  // namespace
