/*
 * Checks what the HUD and the game over sequence leave on the shared screen, in the score table
 * and on the mixer channels. Texts are compared with a picture that ExpectedScreen composes
 * separately from the same fonts and background, and icons are checked by counting pixels of the
 * fixture colours. The tests work on global state such as ship, screen and gameState, so each loop
 * sets what its case depends on before it calls the game.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "assets/resources.h"
#include "game/hud.h"
#include "game/world.h"
#include "objects/Ship.h"
#include "scores/highScores.h"
#include "support/playWorld.h"
#include "support/scratchDir.h"
#include "support/sdlTestEnvironment.h"

namespace {
constexpr SDL_Color white = {255, 255, 255, 0};
constexpr Uint32 whiteRgb = 0xffffff;

enum class Render { Solid, Blended };

// Builds the expected picture the way a reader of the layout would: the
// background with each text rendered on its own and blitted at its corner.
class ExpectedScreen {
public:
    // Owns a copy of the background, so texts drawn for one case reach neither the shared image
    // nor the next case's picture.
    ExpectedScreen() : surface(copyOfSurface(background)) {}
    ~ExpectedScreen() { SDL_FreeSurface(surface); }

    // Returns void because ASSERT_NE leaves the function on failure. The picture then lacks that
    // text, and the test goes on to its comparison.
    void text(TTF_Font* font, const std::string& text, Render how, int x, int y) {
        // The two modes give different edge pixels, so how must match the mode the game uses or an
        // exact comparison fails.
        SDL_Surface* rendered = how == Render::Solid ? TTF_RenderText_Solid(font, text.c_str(), white)
                                                     : TTF_RenderText_Blended(font, text.c_str(), white);
        ASSERT_NE(rendered, nullptr);
        // A blit reads just x and y of the destination rectangle; the size comes from the rendered
        // text.
        SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
        SDL_BlitSurface(rendered, nullptr, surface, &at);
        SDL_FreeSurface(rendered);
    }

    SDL_Surface* surface;
};

class HudTest : public ::testing::Test {
protected:
    PlayWorld world{"hud"};

    void SetUp() override { SDL_BlitSurface(background, nullptr, screen, nullptr); }
};

struct TextCase {
    int health;
    int score;
};

TEST_F(HudTest, HealthAndScoreTextsStandAtTheirCorners) {
    // The last case covers a minus sign in the health and a ten-digit score, the largest 32-bit
    // signed value.
    const TextCase cases[] = {{100, 0}, {5, 123450}, {-5, 2147483647}};
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.health);
        SDL_BlitSurface(background, nullptr, screen, nullptr);
        ship->setHealth(c.health);
        ship->setScore(c.score);

        drawHudText();

        ExpectedScreen expected;
        expected.text(smallFont, "Health: " + std::to_string(c.health) + "%", Render::Solid, 0, 0);
        expected.text(smallFont, "Score: " + std::to_string(c.score), Render::Solid, 490, 0);
        EXPECT_TRUE(sameRegion(screen, expected.surface, 0, 0, 640, 480));
        // Two pictures without any text would also be equal, so these counts prove that something
        // white was drawn in both corners.
        EXPECT_GT(countColour(screen, whiteRgb, 0, 0, 200, 30), 0);
        EXPECT_GT(countColour(screen, whiteRgb, 490, 0, 150, 30), 0);
    }
}

struct IconCase {
    const char* name;
    int flags;
    bool shotIconShown;
    bool hyperIconShown;
};

TEST_F(HudTest, IconsShowTheActiveBonuses) {
    const IconCase cases[] = {
        {"none", 0, false, false},
        {"invulnerable has no icon", Invulnerable, false, false},
        {"super shoot", SuperShoot, true, false},
        {"hyperspace", HyperspaceReady, false, true},
        {"both side by side", SuperShoot | HyperspaceReady | Invulnerable, true, true},
    };
    // An icon that is shown must fill its whole square with its own colour, and a hidden one must
    // leave no pixel of it.
    constexpr int cell = fixture::iconSize * fixture::iconSize;
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_BlitSurface(background, nullptr, screen, nullptr);
        ship->setFlags(c.flags);

        drawHudIcons();

        EXPECT_EQ(countColour(screen, fixture::shotIconColour, 610, 450, 30, 30), c.shotIconShown ? cell : 0);
        EXPECT_EQ(countColour(screen, fixture::hyperIconColour, 580, 450, 30, 30), c.hyperIconShown ? cell : 0);
        // These two regions and the two icon cells add up to the whole screen: 288000 + 17400 +
        // 900 + 900 = 307200 pixels.
        EXPECT_EQ(countColour(screen, fixture::backgroundColour, 0, 0, 640, 450), 640 * 450);
        EXPECT_EQ(countColour(screen, fixture::backgroundColour, 0, 450, 580, 30), 580 * 30);
    }
}

struct GameOverCase {
    const char* name;
    int score;
    std::vector<int> table;
    int expectedPlace;  // -1: no place, no message
};

TEST_F(HudTest, GameOverOffersTheScoreShowsTheMessageAndReturnsToTheMenu) {
    const std::vector<int> zeros(highScoreCount, 0);
    const std::vector<int> ladder = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    // A score must beat an entry to take its place: 250 comes after 300 at index 7 and so lands at
    // index 8, while 100 against a last entry of 100 gets nothing.
    const GameOverCase cases[] = {
        {"qualifying score against zeros", 500, zeros, 0},
        {"zero against zeros", 0, zeros, -1},
        {"placed inside the table", 250, ladder, 8},
        {"equal to the last entry", 100, ladder, -1},
    };
    for (const GameOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        world.loadScoreTable(c.table);
        gameState = Playing;
        ship->setScore(c.score);
        ship->setX(300);
        ship->setY(200);
        ship->moveTo(300, 200);
        drawHudText();
        // S starts a game from the menu, so a press left in the queue would skip the menu.
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_s;
        SDL_PushEvent(&key);

        showGameOver();

        ExpectedScreen expected;
        expected.text(largeFont, "GAME OVER", Render::Blended, 205, 200);
        if (c.expectedPlace >= 0) {
            expected.text(smallFont, "You have achieved a high score!", Render::Blended, 195, 300);
        }
        EXPECT_TRUE(sameRegion(screen, expected.surface, 0, 0, 640, 480))
            << "only the texts on the background; the ship and the HUD are gone";
        EXPECT_EQ(ship->getScore(), 0);
        EXPECT_EQ(gameState, Menu);
        SDL_Event pending;
        EXPECT_EQ(SDL_PollEvent(&pending), 0) << "keys pressed during the sequence are discarded";
        std::string shown;
        // Without a place the whole table must be unchanged. With one, the new entry is checked
        // here, and the rows are collected in the file's format of name, space and score.
        for (int i = 0; i < highScoreCount; ++i) {
            if (i == c.expectedPlace) {
                EXPECT_EQ(highScores[i]->score, c.score);
            } else if (c.expectedPlace < 0) {
                EXPECT_EQ(highScores[i]->score, c.table[i]);
            }
            shown += std::string(highScores[i]->name) + " " + std::to_string(highScores[i]->score) + "\n";
        }
        EXPECT_EQ(readFile(world.dir() + "/quarvex.scores"), shown)
            << "a placed score is on disk before the game goes back to the menu";
    }
}
TEST_F(HudTest, GameOverSoundsOnChannelFiveAndFadesEverything) {
    AudioOn audio;
    // Gives the fade a second channel to act on besides the one showGameOver uses. SDL_mixer
    // counts a channel as playing until its fade ends.
    Mix_PlayChannelTimed(7, shotSound, 0, -1);
    ship->setScore(0);

    showGameOver();

    EXPECT_EQ(AudioOn::playingChannels(), "57") << "both still sound while they fade";
    EXPECT_EQ(Mix_FadingChannel(5), MIX_FADING_OUT);
    EXPECT_EQ(Mix_FadingChannel(7), MIX_FADING_OUT);
}
}  // namespace
