#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

// startPlatform sets SDL's settings for the game before SDL starts. On
// sdl12-compat (SDL 1.2 on top of SDL2) the full screen then shows the whole
// picture, scaled with sharp pixels; SDL2's dummy driver saves every frame it
// is shown as a BMP, which is what is looked at here. Classic SDL 1.2 reads
// none of these settings and its dummy driver keeps no frames.

namespace {

// Each setting the game makes, with the value it chooses: software drawing
// without an OpenGL window surface, sharp scaling, the window left to the
// process end.
const struct {
    const char* name;
    const char* value;
} gameSettings[] = {
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
    {"SDL12COMPAT_SCALE_METHOD", "nearest"},
    {"SDL12COMPAT_NO_QUIT_VIDEO", "1"},
};

// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr int firstCompatPatch = 50;

bool onCompat() { return SDL_Linked_Version()->patch >= firstCompatPatch; }

// A one-pixel checkerboard, which any smoothing turns grey, with a colour of
// its own in each corner pixel, which cropping loses.
constexpr Uint32 checkerA = 0x000000;
constexpr Uint32 checkerB = 0xffffff;
constexpr Uint32 cornerColours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

void drawPattern(SDL_Surface* surface) {
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const Uint32 rgb = (x + y) % 2 == 0 ? checkerA : checkerB;
            row[x] = SDL_MapRGB(surface->format, rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff);
        }
    }
    SDL_UnlockSurface(surface);
    const int right = surface->w - 1;
    const int bottom = surface->h - 1;
    const int corners[][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        SDL_Rect pixel{static_cast<Sint16>(corners[i][0]), static_cast<Sint16>(corners[i][1]), 1, 1};
        fillRgb(surface, &pixel, cornerColours[i]);
    }
}

// The last frame the dummy driver saved in the current directory, as 32 bits.
SDL_Surface* lastSavedFrame() {
    std::string last;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("SDL_window", 0) == 0 && name > last) last = name;
    }
    SDL_Surface* saved = last.empty() ? nullptr : SDL_LoadBMP(last.c_str());
    if (saved == nullptr) return nullptr;
    SDL_Surface* frame = plainSurface(saved->w, saved->h, 0);
    SDL_BlitSurface(saved, nullptr, frame, nullptr);
    SDL_FreeSurface(saved);
    return frame;
}

class CompatScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onCompat()) GTEST_SKIP() << "classic SDL 1.2 " << int(SDL_Linked_Version()->patch);
        scratch = makeScratchDir("sdlSettings");
        ASSERT_EQ(chdir(scratch.c_str()), 0);
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        startPlatform();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        if (frame != nullptr) SDL_FreeSurface(frame);
        SDL_Quit();
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
    }
    // Shows the pattern in the mode given; `frame` is what the driver got.
    void showPattern(Uint32 flags) {
        SDL_Surface* screen = SDL_SetVideoMode(640, 480, 32, flags);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        drawPattern(screen);
        SDL_Flip(screen);
        frame = lastSavedFrame();
        ASSERT_NE(frame, nullptr) << "no frame saved in " << scratch;
    }

    std::string scratch;
    SDL_Surface* frame = nullptr;
};

}  // namespace

TEST(SdlSettings, TheGamesValueUnlessThePlayerSetOne) {
    for (const auto& setting : gameSettings) {
        setenv(setting.name, "the player's", 1);
        startPlatform();
        EXPECT_STREQ(getenv(setting.name), "the player's") << setting.name;
        unsetenv(setting.name);
        startPlatform();
        ASSERT_NE(getenv(setting.name), nullptr) << setting.name;
        EXPECT_STREQ(getenv(setting.name), setting.value) << setting.name;
    }
}

TEST_F(CompatScreen, WindowShowsThePictureAsDrawn) {
    showPattern(0);
    ASSERT_EQ(frame->w, 640);
    ASSERT_EQ(frame->h, 480);
    SDL_Surface* expected = plainSurface(640, 480, 0);
    drawPattern(expected);
    EXPECT_TRUE(sameRegion(frame, expected, 0, 0, 640, 480));
    SDL_FreeSurface(expected);
}

TEST_F(CompatScreen, FullScreenShowsTheWholePictureWithSharpPixels) {
    showPattern(SDL_FULLSCREEN);
    ASSERT_GT(frame->w, 640) << "the dummy desktop is larger than the game";
    // Both 4:3: the picture fills the frame, its corners in the frame's.
    const int right = frame->w - 1;
    const int bottom = frame->h - 1;
    EXPECT_EQ(pixelAt(frame, 0, 0), cornerColours[0]);
    EXPECT_EQ(pixelAt(frame, right, 0), cornerColours[1]);
    EXPECT_EQ(pixelAt(frame, 0, bottom), cornerColours[2]);
    EXPECT_EQ(pixelAt(frame, right, bottom), cornerColours[3]);
    std::set<Uint32> allowed(std::begin(cornerColours), std::end(cornerColours));
    allowed.insert({checkerA, checkerB});
    int blended = 0;
    for (int y = 0; y < frame->h; ++y) {
        for (int x = 0; x < frame->w; ++x) blended += allowed.count(pixelAt(frame, x, y)) == 0 ? 1 : 0;
    }
    EXPECT_EQ(blended, 0) << "pixels mixed from their neighbours";
}
