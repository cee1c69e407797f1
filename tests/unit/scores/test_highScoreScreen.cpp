/*
 * Draws the high score screen into a test screen and checks the pixels it leaves. The fixture sets
 * up what the drawing needs: the screen, the font, a checkered background and a program directory,
 * from which loadHighScores reads the table before showHighScores draws it. The first test
 * searches the screen for the exact text colours and bounds where they may lie; the second builds
 * the whole expected picture with the same font and compares it pixel by pixel.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/dataFiles.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "scores/highScoreScreen.h"
#include "scores/highScores.h"
#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

namespace {

constexpr Uint32 cyan = 0x00FFFF;
constexpr Uint32 rowRed = 0xFF6464;
constexpr Uint32 backgroundDark = 0x0A141E;
constexpr Uint32 backgroundLight = 0x28323C;
constexpr int checkerCell = 8;

// A box that has met no pixel has left and top far beyond the screen and right and bottom at -1,
// so the first match sets all four through min and max. With no match right stays negative, which
// is what empty() looks at.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
    bool empty() const { return right < 0; }
};

// Where on `surface`, within rows [fromY, toY), pixels of exactly `colour` are.
Box boxOf(SDL_Surface* surface, Uint32 colour, int fromY, int toY) {
    Box box;
    for (int y = fromY; y < toY; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            // Smoothed glyph edges are mixed with the background and do not match, so the box may
            // be a little smaller than the text. The tests therefore bound its sides instead of
            // expecting exact numbers.
            if (pixelAt(surface, x, y) == colour) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Cells are eight pixels wide: (8, 0) gives 1 + 0, odd, so light; (8, 8) gives 1 + 1, even, so
// dark.
Uint32 checkerAt(int x, int y) {
    return ((x / checkerCell + y / checkerCell) % 2) ? backgroundLight : backgroundDark;
}

// The masks come from `like`, so colours are stored as they are there. The caller frees the
// surface.
SDL_Surface* makeCheckerBackground(SDL_Surface* like) {
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, like->w, like->h, 32, like->format->Rmask,
                                              like->format->Gmask, like->format->Bmask, 0);
    for (int y = 0; y < image->h; y += checkerCell) {
        for (int x = 0; x < image->w; x += checkerCell) {
            const Uint32 rgb = checkerAt(x, y);
            SDL_Rect cell = {Sint16(x), Sint16(y), Uint16(checkerCell), Uint16(checkerCell)};
            SDL_FillRect(image, &cell, SDL_MapRGB(image->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
    }
    return image;
}

class HighScoreScreen : public ::testing::Test {
protected:
    void SetUp() override {
        openTestScreen();
        ASSERT_EQ(TTF_Init(), 0);
        mediumFont = TTF_OpenFont((std::string(QUARVEX_BUILD_DIR) + "/data/" + fontFile).c_str(), 30);
        ASSERT_NE(mediumFont, nullptr) << TTF_GetError();
        background = makeCheckerBackground(screen);
        // White is neither a checker colour nor a text colour, so a place that showHighScores
        // leaves unpainted counts as wrong.
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));

        dir = makeScratchDir("highScoreScreen");
        setProgramDir(dir);
    }

    void TearDown() override {
        // The font must be closed while SDL_ttf is still running, so TTF_Quit comes last. The
        // pointers live outside the fixture and are cleared so that nothing freed is left in them.
        SDL_FreeSurface(background);
        background = nullptr;
        TTF_CloseFont(mediumFont);
        mediumFont = nullptr;
        TTF_Quit();
    }

    void loadTable(const std::string& fileText) {
        writeFile(dir + "/quarvex.scores", fileText);
        loadHighScores();
    }

    // The background with `text` drawn by the same font at (x, y), for
    // comparing a stretch of the screen against.
    void blitText(SDL_Surface* target, const std::string& text, SDL_Color colour, int x, int y) {
        SDL_Surface* rendered = TTF_RenderText_Blended(mediumFont, text.c_str(), colour);
        ASSERT_NE(rendered, nullptr);
        SDL_Rect where = {Sint16(x), Sint16(y), 0, 0};
        SDL_BlitSurface(rendered, nullptr, target, &where);
        SDL_FreeSurface(rendered);
    }

    std::string dir;
};

// First start: ten "empty" rows under the title, each in its place and
// colour, and the background everywhere the text is not.
TEST_F(HighScoreScreen, TitleAndRowsSitInTheirColoursAndPlaces) {
    std::filesystem::remove(dir + "/quarvex.scores");
    testing::internal::CaptureStderr();
    loadHighScores();
    testing::internal::GetCapturedStderr();

    showHighScores();

    const int lineHeight = TTF_FontLineSkip(mediumFont);
    const Box title = boxOf(screen, cyan, 0, 50);
    ASSERT_FALSE(title.empty());
    EXPECT_GE(title.left, 130);
    EXPECT_LT(title.left, 140);
    EXPECT_LT(title.top, 10);
    EXPECT_LT(title.bottom, 0 + lineHeight);
    EXPECT_TRUE(boxOf(screen, cyan, 50, screen->h).empty());

    int titleWidth = 0, rowWidth = 0, height = 0;
    TTF_SizeText(mediumFont, "Quarvex High Scores", &titleWidth, &height);
    TTF_SizeText(mediumFont, "empty......0", &rowWidth, &height);
    EXPECT_LE(title.right, 130 + titleWidth);

    // Inside these rectangles smoothed edges may have any colour; outside them the checkerboard
    // must be untouched.
    std::vector<SDL_Rect> textAreas = {{130, 0, Uint16(titleWidth), Uint16(height)}};
    for (int i = 0; i < highScoreCount; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // Rows start at 50, 90 and so on; the tenth, i = 9, starts at 410.
        const int rowTop = 50 + 40 * i;
        const Box row = boxOf(screen, rowRed, rowTop, rowTop + 40);
        ASSERT_FALSE(row.empty());
        EXPECT_LT(row.left, 6);
        EXPECT_GE(row.top, rowTop);
        EXPECT_LT(row.top, rowTop + 10);
        EXPECT_LE(row.right, rowWidth);
        EXPECT_GT(row.right, rowWidth - 20);
        textAreas.push_back({0, Sint16(rowTop), Uint16(rowWidth), Uint16(height)});
    }

    int wrongBackground = 0;
    for (int y = 0; y < screen->h; ++y) {
        for (int x = 0; x < screen->w; ++x) {
            bool inText = false;
            for (const SDL_Rect& area : textAreas) {
                inText = inText || (x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h);
            }
            if (!inText && pixelAt(screen, x, y) != checkerAt(x, y)) {
                ++wrongBackground;
            }
        }
    }
    EXPECT_EQ(wrongBackground, 0);
}

// The rows read name, six dots and the score, in index order, with nothing
// aligned: the screen equals the background with exactly these texts on it.
TEST_F(HighScoreScreen, RowsShowNameDotsAndScore) {
    // -42 stands above 2147483647 here, so a screen that sorted the rows would not match. The five
    // pairs loaded leave five rows to be filled with "empty" and 0.
    loadTable("empty 0\nZed -42\nAnn 2147483647\ncaf\xe9 1234\nx 7\n");
    const std::vector<std::string> rows = {
        "empty......0", "Zed......-42", "Ann......2147483647", "caf\xe9......1234", "x......7",
        "empty......0", "empty......0", "empty......0",        "empty......0",      "empty......0"};

    showHighScores();

    SDL_Surface* expected = makeCheckerBackground(screen);
    blitText(expected, "Quarvex High Scores", {0, 255, 255, 0}, 130, 0);
    for (int i = 0; i < highScoreCount; ++i) {
        blitText(expected, rows[i], {255, 100, 100, 0}, 0, 50 + 40 * i);
    }
    int differing = 0;
    for (int y = 0; y < screen->h; ++y) {
        for (int x = 0; x < screen->w; ++x) {
            differing += pixelAt(screen, x, y) != pixelAt(expected, x, y);
        }
    }
    SDL_FreeSurface(expected);
    EXPECT_EQ(differing, 0);
}

}  // namespace
