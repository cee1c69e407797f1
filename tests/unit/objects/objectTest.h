#pragma once
// Real sprite sets and surfaces for the game-object tests: tiny frame images
// written to a scratch data directory and loaded by the real SpriteSet.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/SpriteSet.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "support/scratchDir.h"
#include "support/scratchSprites.h"
#include "support/sdlTestEnvironment.h"

namespace fixture {

// Every frame leaves its left quarter black, which must stay transparent.
inline int blackColumns(int width) { return width / 4; }

// Frame k of every fixture set has its own colour.
inline Uint32 frameColour(int k) { return 0x204080 + (static_cast<Uint32>(k) << 16); }

// Pixel (x, y) of the backdrop: every pixel nearby differs from its neighbours.
inline Uint32 backdropColour(int x, int y) {
    return (static_cast<Uint32>(x & 0xFF) << 16) | (static_cast<Uint32>(y & 0xFF) << 8) | 0x33;
}

constexpr Uint32 screenFill = 0x102030;

inline SDL_Surface* frameImage(int k, int w, int h) {
    SDL_Surface* image = plainSurface(w, h, frameColour(k));
    SDL_Rect band{0, 0, static_cast<Uint16>(blackColumns(w)), static_cast<Uint16>(h)};
    fillRgb(image, &band, 0x000000);
    return image;
}

// The playfield the objects live on: the real screen, filled with one colour,
// and a backdrop surface with a pattern to erase from.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        screenSurface = openTestScreen();
        dataRoot = makeScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setProgramDir(dataRoot);
        backdrop = SDL_DisplayFormat(screenSurface);
        ASSERT_NE(backdrop, nullptr);
        SDL_LockSurface(backdrop);
        for (int y = 0; y < backdrop->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(backdrop->pixels) + y * backdrop->pitch);
            for (int x = 0; x < backdrop->w; ++x) {
                const Uint32 rgb = backdropColour(x, y);
                row[x] = SDL_MapRGB(backdrop->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            }
        }
        SDL_UnlockSurface(backdrop);
        fillRgb(screenSurface, nullptr, screenFill);
    }

    void TearDown() override {
        sets.clear();
        SDL_FreeSurface(backdrop);
    }

    // A kind of `count` frames of w x h, declared as declaredW x declaredH;
    // its frame k has colour frameColour(firstColour + k).
    SpriteSet* makeSet(const std::string& name, int count, int w, int h, int declaredW = -1, int declaredH = -1,
                       int firstColour = 0) {
        std::vector<std::string> frames;
        for (int k = 0; k < count; ++k) {
            frames.push_back("f" + std::to_string(k) + ".bmp");
            SDL_Surface* image = frameImage(firstColour + k, w, h);
            writeSpriteFrame(dataRoot, name, frames.back(), image);
            SDL_FreeSurface(image);
        }
        writeSpriteInfo(dataRoot, name, declaredW < 0 ? w : declaredW, declaredH < 0 ? h : declaredH, frames);
        sets.push_back(std::make_unique<SpriteSet>(name, screenSurface));
        return sets.back().get();
    }

    Uint32 at(int x, int y) { return pixelAt(screenSurface, x, y); }

    // Every pixel of the w x h rectangle at (x, y) that lies on the screen.
    template <typename Expect>
    void expectRect(int x, int y, int w, int h, Expect expected, const std::string& what) {
        int wrong = 0;
        for (int py = y; py < y + h; ++py) {
            for (int px = x; px < x + w; ++px) {
                if (px < 0 || py < 0 || px >= screenSurface->w || py >= screenSurface->h) continue;
                if (at(px, py) != expected(px, py) && ++wrong <= 3) {
                    ADD_FAILURE() << what << " at (" << px << ", " << py << "): got " << std::hex << at(px, py)
                                  << ", expected " << expected(px, py);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }

    // The frame image drawn at (x, y): frame colour right of the black band,
    // whatever was under it left of it.
    void expectFrameAt(int x, int y, int w, int h, int k, Uint32 under) {
        const int band = blackColumns(w);
        expectRect(
            x, y, band, h, [&](int, int) { return under; }, "transparent band");
        expectRect(
            x + band, y, w - band, h, [&](int, int) { return frameColour(k); }, "frame body");
    }

    void expectBackdrop(int x, int y, int w, int h) { expectRect(x, y, w, h, backdropColour, "erased area"); }

    void expectUntouched(int x, int y, int w, int h) {
        expectRect(
            x, y, w, h, [](int, int) { return screenFill; }, "untouched area");
    }

    // The one-pixel ring around a rectangle still holds the screen fill.
    void expectRingUntouched(int x, int y, int w, int h) {
        expectUntouched(x - 1, y - 1, w + 2, 1);
        expectUntouched(x - 1, y + h, w + 2, 1);
        expectUntouched(x - 1, y, 1, h);
        expectUntouched(x + w, y, 1, h);
    }

    SDL_Surface* screenSurface = nullptr;
    SDL_Surface* backdrop = nullptr;
    std::string dataRoot;
    std::vector<std::unique_ptr<SpriteSet>> sets;
};

}  // namespace fixture
