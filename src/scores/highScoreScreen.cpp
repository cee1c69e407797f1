/*
 * Paints the score table as one still picture: the background wipes what was there, the title and
 * a row for each entry go on top, and the flip at the end presents the result. It handles no input
 * and does not wait.
 */
#include "scores/highScoreScreen.h"

#include <string>

#include "assets/resources.h"
#include "assets/screenDrawing.h"
#include "scores/highScores.h"

namespace {

constexpr const char* titleText = "Quarvex High Scores";
constexpr SDL_Color titleColour = {0, 255, 255, 0};
constexpr Sint16 titleX = 130;
constexpr Sint16 titleY = 0;

constexpr SDL_Color rowColour = {255, 100, 100, 0};
constexpr const char* rowDots = "......";
constexpr Sint16 rowX = 0;
constexpr Sint16 firstRowY = 50;
constexpr Sint16 rowSpacing = 40;

// A fixed run of dots, not a filler to a column: longer scores just reach
// further right.
std::string rowText(const HighScore& entry) {
    // The name "empty" with a score of 0 gives "empty......0".
    return entry.name + std::string(rowDots) + std::to_string(entry.score);
}

void drawText(const std::string& text, SDL_Color colour, Sint16 x, Sint16 y) {
    // Rendering makes a new surface each time, so it is freed here once it has been copied to the
    // screen.
    SDL_Surface* rendered = TTF_RenderText_Blended(mediumFont, text.c_str(), colour);
    blitToScreen(rendered, x, y);
    SDL_FreeSurface(rendered);
}

}  // namespace

void showHighScores() {
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    drawText(titleText, titleColour, titleX, titleY);
    for (int index = 0; index < highScoreCount; ++index) {
        if (highScores[index] == nullptr) {
            continue;
        }
        // Worked out from the index, so a skipped entry leaves a gap: index 0 sits at 50, index 9
        // at 410.
        const Sint16 y = static_cast<Sint16>(firstRowY + rowSpacing * index);
        drawText(rowText(*highScores[index]), rowColour, rowX, y);
    }
    SDL_Flip(screen);
}
