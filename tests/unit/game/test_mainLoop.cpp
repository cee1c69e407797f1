#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "assets/SpriteSet.h"
#include "assets/dataFiles.h"
#include "assets/progdir.h"
#include "assets/resources.h"
#include "game/levelTable.h"
#include "game/mainLoop.h"
#include "game/pacing.h"
#include "game/playFrame.h"
#include "game/playfield.h"
#include "game/videoMode.h"
#include "game/world.h"
#include "objects/Alien.h"
#include "objects/Bonus.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"
#include "scores/highScores.h"
#include "support/events.h"
#include "support/realGameEnvironment.h"
#include "support/sdlTestEnvironment.h"
#include "support/signalMath.h"

namespace {

const auto* const gameEnvironment = ::testing::AddGlobalTestEnvironment(new RealGameEnvironment);

// A colour that neither full-screen image holds; the screen is painted with
// it to see what a step repaints.
constexpr Uint32 blank = 0x010203;

SDL_Event keyDown(SDLKey key) { return keyEvent(SDL_KEYDOWN, key); }
SDL_Event keyUp(SDLKey key) { return keyEvent(SDL_KEYUP, key); }

SDL_Event quitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

int queuedEventCount() {
    SDL_Event events[64];
    return SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

void paintBlank(int x, int y, int w, int h) {
    SDL_Rect rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    fillRgb(screen, &rect, blank);
}

// True when the screen shows `image` (loaded as is) on a grid of points.
bool screenShows(SDL_Surface* image, int x, int y, int w, int h) {
    SDL_Surface* expected = SDL_DisplayFormat(image);
    bool same = true;
    for (int row = y; row < y + h && same; row += 7) {
        for (int column = x; column < x + w && same; column += 7) {
            same = pixelAt(screen, column, row) == pixelAt(expected, column, row);
        }
    }
    SDL_FreeSurface(expected);
    return same;
}

// Which track the mixer plays, from what it mixes: a track change starts the
// new track from its beginning, so the buffers mixed after it hold that
// track's opening, scaled by the music volume. The mixer's post-mix hook sees
// every buffer; the openings are the tracks decoded as chunks, in the
// mixer's format. The stretch looked for starts a little into the track:
// the mixer may lead a restarted track in with a moment of where it stopped.
class MusicTap {
public:
    MusicTap() {
        Mix_SetPostMix(&MusicTap::collect, this);
        for (const char* name : trackNames) openings.push_back(openingOf(name));
    }
    ~MusicTap() { Mix_SetPostMix(nullptr, nullptr); }

    // Marks where the next change starts in the buffers.
    size_t mark() {
        std::lock_guard<std::mutex> lock(guard);
        return buffers.size();
    }

    // The track whose opening the buffers mixed since `from` hold, once the
    // mixer has mixed a few more; "" when neither track's.
    std::string startedSince(size_t from) {
        const size_t until = mark() + buffersAfter;
        const Uint32 deadline = SDL_GetTicks() + waitMs;
        while (mark() < until && SDL_GetTicks() < deadline) SDL_Delay(pollMs);
        std::vector<double> mixed;
        {
            std::lock_guard<std::mutex> lock(guard);
            for (size_t b = from; b < buffers.size(); ++b)
                mixed.insert(mixed.end(), buffers[b].begin(), buffers[b].end());
        }
        for (size_t t = 0; t < openings.size(); ++t) {
            if (bestCosine(mixed, openings[t], stereoFrame) > sameShape) return trackNames[t];
        }
        return "";
    }

private:
    static constexpr const char* trackNames[] = {"menumusic", "gamemusic"};
    static constexpr Uint32 waitMs = 10000;
    static constexpr Uint32 pollMs = 10;
    static constexpr size_t buffersAfter = 6;
    static constexpr size_t stretchStart = 8192, stretchLength = 2048;  // samples
    // The same waveform scaled; unrelated ones stay far below this.
    static constexpr double sameShape = 0.95;
    static constexpr size_t stereoFrame = 2;  // samples

    static void collect(void* tap, Uint8* stream, int length) {
        auto* self = static_cast<MusicTap*>(tap);
        std::lock_guard<std::mutex> lock(self->guard);
        self->buffers.push_back(samplesOf(stream, length));
    }

    // The game mixes 16-bit big-endian samples.
    static std::vector<double> samplesOf(const Uint8* bytes, int length) {
        std::vector<double> samples(length / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<Sint16>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        }
        return samples;
    }

    static std::vector<double> openingOf(const char* name) {
        const std::string path = resolvePath(std::string(dataDir) + soundsDir + name + ".ogg");
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        EXPECT_NE(chunk, nullptr) << path << ": " << Mix_GetError();
        if (chunk == nullptr) return {};
        const std::vector<double> samples = samplesOf(chunk->abuf, static_cast<int>(chunk->alen));
        Mix_FreeChunk(chunk);
        EXPECT_GE(samples.size(), stretchStart + stretchLength) << path;
        if (samples.size() < stretchStart + stretchLength) return {};
        return {samples.begin() + stretchStart, samples.begin() + stretchStart + stretchLength};
    }

    std::mutex guard;
    std::vector<std::vector<double>> buffers;
    std::vector<std::vector<double>> openings;
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        discardEvents();
        gameState = Menu;
        quitRequested = false;
        soundEnabled = false;
    }

    void TearDown() override {
        if ((videoFlags & SDL_FULLSCREEN) != 0) {
            toggleVideoMode();
        }
        discardEvents();
    }

    // A new run of the game in the same process, without leaking the run
    // before it.
    static void restartGame() {
        tearDownGame();
        freeSurface(background);
        freeSurface(menuImage);
        setUpGame();
    }

    // One pass of the main loop; the waiting states must have an event.
    static void pass() {
        if (gameState != Playing) {
            ASSERT_GT(queuedEventCount(), 0) << "the pass would wait for ever";
        }
        runLoopPass();
    }

    static void startPlaying() {
        startNewGame();
        ASSERT_EQ(gameState, Playing);
    }
};

struct DeadlineCase {
    const char* name;
    int64_t offset;  // from now, in ms
    Uint32 least, most;
};

// Names the case in gtest messages.
void PrintTo(const DeadlineCase& c, std::ostream* out) { *out << c.name; }

class TimeLeftTest : public MainLoopTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(TimeLeftTest, OnlyAFutureDeadlineLeavesTime) {
    const DeadlineCase& c = GetParam();
    const int64_t now = SDL_GetTicks();
    frameDeadline = static_cast<Sint32>(static_cast<uint32_t>(now + c.offset));
    const Uint32 left = timeLeftInFrame();
    EXPECT_GE(left, c.least);
    EXPECT_LE(left, c.most);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeLeftTest,
                         ::testing::Values(DeadlineCase{"passed", -5, 0, 0}, DeadlineCase{"now", 0, 0, 0},
                                           // Compared as signed: half the tick range back is still the past.
                                           DeadlineCase{"farPast", -0x7fffffffLL, 0, 0},
                                           DeadlineCase{"ahead", 100000, 40000, 100000}),
                         [](const ::testing::TestParamInfo<DeadlineCase>& info) {
                             return std::string(info.param.name);
                         });

struct ToggleCase {
    const char* name;
    GameState state;
};

// Names the case in gtest messages.
void PrintTo(const ToggleCase& c, std::ostream* out) { *out << c.name; }

class ToggleTest : public MainLoopTest, public ::testing::WithParamInterface<ToggleCase> {};

// A new video mode keeps a working 640x480 screen that every object draws
// on, and shows at once what the state shows.
TEST_P(ToggleTest, ToggleKeepsAWorkingScreenAndRepaintsIt) {
    for (SDL_Surface* image : {background, menuImage}) {
        SDL_Surface* copy = SDL_DisplayFormat(image);
        ASSERT_EQ(countColour(copy, blank, 0, 0, 640, 480), 0);
        SDL_FreeSurface(copy);
    }
    startPlaying();
    gameState = GetParam().state;

    for (const Uint32 fullScreen : {Uint32(SDL_FULLSCREEN), Uint32(0)}) {
        paintBlank(0, 0, 640, 480);
        toggleVideoMode();

        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(videoFlags & SDL_FULLSCREEN, fullScreen);
        EXPECT_EQ(screen->w, 640);
        EXPECT_EQ(screen->h, 480);
        EXPECT_EQ(screen->format->BitsPerPixel, 32);
        EXPECT_EQ(countColour(screen, blank, 0, 0, 640, 480), 0) << "the whole screen is repainted";
        EXPECT_EQ(ship->getTarget(), screen);
        for (const Alien* alien : aliens) {
            if (alien != nullptr) {
                EXPECT_EQ(alien->getTarget(), screen);
            }
        }
        if (gameState == Menu) {
            EXPECT_TRUE(screenShows(menuImage, 0, 0, 640, 480));
        } else if (gameState == HighScores) {
            // Right of the rows, below the title.
            EXPECT_TRUE(screenShows(background, 520, 60, 120, 420));
        } else {
            // Between the HUD texts, above every alien.
            EXPECT_TRUE(screenShows(background, 200, 0, 250, 30));
        }
        if (gameState == Playing || gameState == Paused) {
            EXPECT_FALSE(screenShows(background, ship->getX(), ship->getY(), 40, 40)) << "the ship is drawn";
        }
    }
    EXPECT_EQ(gameState, GetParam().state);
    playFrame();  // draws on the new screen without fault
}

INSTANTIATE_TEST_SUITE_P(States, ToggleTest,
                         ::testing::Values(ToggleCase{"menu", Menu}, ToggleCase{"highScores", HighScores},
                                           ToggleCase{"paused", Paused}, ToggleCase{"playing", Playing}),
                         [](const ::testing::TestParamInfo<ToggleCase>& info) {
                             return std::string(info.param.name);
                         });

struct Step {
    const char* what;
    std::vector<SDL_Event> events;
    GameState state;
    bool quit;
    bool menuShown;
};

// The screens as the player walks through them, one loop pass per step.
TEST_F(MainLoopTest, ScreensFollowTheKeysPassByPass) {
    const std::vector<Step> steps = {
        {"a released key does nothing in the menu", {keyUp(SDLK_s)}, Menu, false, true},
        {"H shows the table", {keyDown(SDLK_h)}, HighScores, false, false},
        {"a key release leaves the table up", {keyUp(SDLK_a)}, HighScores, false, false},
        {"F toggles and stays in the table", {keyDown(SDLK_f)}, HighScores, false, false},
        {"F toggles back", {keyDown(SDLK_f)}, HighScores, false, false},
        {"any other key goes back to the menu", {keyDown(SDLK_a), keyUp(SDLK_a)}, Menu, false, true},
        {"F in the menu stays in the menu", {keyDown(SDLK_f)}, Menu, false, true},
        {"F again", {keyDown(SDLK_f)}, Menu, false, true},
        {"S starts a game and plays its first frame", {keyDown(SDLK_s)}, Playing, false, false},
        {"P pauses", {keyDown(SDLK_p)}, Paused, false, false},
        {"Space is ignored while paused", {keyDown(SDLK_SPACE)}, Paused, false, false},
        {"Q is ignored while paused", {keyDown(SDLK_q)}, Paused, false, false},
        {"P resumes and plays a frame", {keyDown(SDLK_p)}, Playing, false, false},
        {"Q goes back to the menu", {keyDown(SDLK_q)}, Menu, false, false},
        {"Q in the menu quits", {keyDown(SDLK_q)}, Menu, true, true},
    };
    int fPresses = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const SDL_Event& event : step.events) {
            pushEvent(event);
            fPresses += event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_f;
        }
        paintBlank(0, 0, 640, 480);
        const Sint32 deadlineBefore = frameDeadline;
        SDL_Delay(1);

        pass();

        EXPECT_EQ(gameState, step.state);
        EXPECT_EQ(quitRequested, step.quit);
        EXPECT_EQ(queuedEventCount(), 0);
        EXPECT_EQ((videoFlags & SDL_FULLSCREEN) != 0, fPresses % 2 == 1) << "every F press toggles";
        // The menu is drawn before each wait; a frame that left play has not
        // drawn it yet.
        EXPECT_EQ(screenShows(menuImage, 0, 0, 640, 480), step.menuShown);
        if (step.state == Playing) {
            EXPECT_NE(frameDeadline, deadlineBefore) << "a frame ran in this pass";
            EXPECT_EQ(ship->getShotsInFlight(), 0) << "nothing reached the game while paused";
        }
    }
}

struct CloseCase {
    const char* name;
    GameState state;
};

// Names the case in gtest messages.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class WindowCloseTest : public MainLoopTest, public ::testing::WithParamInterface<CloseCase> {};

// Closing the window ends the loop: at once while waiting, after the frame
// in play.
TEST_P(WindowCloseTest, CloseRequestsQuitInEveryState) {
    startPlaying();
    gameState = GetParam().state;
    pushEvent(quitEvent());
    if (gameState == Playing) {
        // Queued behind the close, still read by the same frame.
        pushEvent(keyDown(SDLK_LEFT));
    }
    const Sint32 deadlineBefore = frameDeadline;
    SDL_Delay(1);

    pass();

    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(gameState, GetParam().state);
    EXPECT_EQ(queuedEventCount(), 0);
    EXPECT_EQ(frameDeadline != deadlineBefore, GetParam().state == Playing);
    if (gameState == Playing) {
        EXPECT_TRUE(leftHeld);
    }
}

INSTANTIATE_TEST_SUITE_P(States, WindowCloseTest,
                         ::testing::Values(CloseCase{"menu", Menu}, CloseCase{"highScores", HighScores},
                                           CloseCase{"paused", Paused}, CloseCase{"playing", Playing}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

// A key released during the pause is still held after it.
TEST_F(MainLoopTest, KeyReleasedWhilePausedStaysHeld) {
    startPlaying();
    pushEvent(keyDown(SDLK_LEFT));
    pushEvent(keyDown(SDLK_p));
    pass();
    ASSERT_EQ(gameState, Paused);
    pushEvent(keyUp(SDLK_LEFT));
    pass();
    pushEvent(keyDown(SDLK_p));
    pass();
    EXPECT_EQ(gameState, Playing);
    EXPECT_TRUE(leftHeld);
}

// A game left with Q keeps its score into the next one; everything else
// starts afresh, on the same level table.
TEST_F(MainLoopTest, NewGameAfterQuittingToTheMenu) {
    startPlaying();
    ASSERT_EQ(aliens.size(), static_cast<size_t>(levels[0].alienCount));
    const LevelRecord* tableStart = levels.data();
    const int32_t firstCount = levels[0].alienCount;
    ship->setScore(700);
    ship->setHealth(30);
    ship->startSuperShoot();
    ship->startHyperspace();
    levelNumber = 3;
    currentLevel = &levels[2];
    for (int frame = 0; frame < 5; ++frame) playFrame();

    pushEvent(keyDown(SDLK_q));
    pass();
    ASSERT_EQ(gameState, Menu);
    pushEvent(keyDown(SDLK_s));
    pass();

    ASSERT_EQ(gameState, Playing);
    EXPECT_EQ(levelNumber, 1);
    EXPECT_EQ(currentLevel, &levels.front());
    EXPECT_EQ(levels.data(), tableStart) << "the table is built once per run";
    EXPECT_EQ(levels[0].alienCount, firstCount);
    EXPECT_EQ(aliens.size(), static_cast<size_t>(firstCount));
    EXPECT_EQ(ship->getHealth(), fullHealth);
    EXPECT_EQ(ship->getFlags() & (SuperShoot | HyperspaceReady), 0);
    EXPECT_EQ(ship->getMaxShots(), 1);
    EXPECT_EQ(ship->getScore(), 700);
}

// Each frame repaints the two HUD bands and the objects' own rectangles,
// never the whole screen.
TEST_F(MainLoopTest, FrameRepaintsTheHudBandsButNeverClearsTheScreen) {
    startPlaying();
    paintBlank(0, 0, 640, 480);
    playFrame();
    EXPECT_EQ(countColour(screen, blank, 0, 0, 640, 30), 0);
    EXPECT_EQ(countColour(screen, blank, 0, 450, 640, 30), 0);
    EXPECT_FALSE(screenShows(background, 0, 0, 150, 25)) << "the health text is drawn";
    // Left of every alien and below the top band: untouched by the frame.
    EXPECT_EQ(countColour(screen, blank, 0, 30, 40, 10), 400);
    EXPECT_FALSE(screenShows(background, ship->getX(), ship->getY(), 40, 40)) << "the ship is drawn";
}

// Leaving the loop deletes every object the run owns, slots included.
TEST_F(MainLoopTest, TearDownEmptiesEverySlot) {
    startPlaying();
    ship->startSuperShoot();
    pushEvent(keyDown(SDLK_SPACE));
    playFrame();
    alienBullets[7] = new Bullet(alienBulletSet, screen, background, 0, 4.0f, 4.0f);
    alienBullets[7]->setX(100);
    alienBullets[7]->setY(100);
    healthBonus = new Bonus(healthBonusSet, screen, background, 0, 8.0f, 8.0f);
    healthBonus->setX(200);
    healthBonus->setY(200);

    restartGame();

    for (const Bullet* bullet : playerBullets) EXPECT_EQ(bullet, nullptr);
    for (const Bullet* bullet : alienBullets) EXPECT_EQ(bullet, nullptr);
    EXPECT_TRUE(aliens.empty());
    EXPECT_EQ(healthBonus, nullptr);
    EXPECT_EQ(gameState, Menu);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->getScore(), 0) << "a new run has a new ship";
}

// The whole loop runs and returns when the player quits from the menu.
TEST_F(MainLoopTest, RunGameReturnsAfterQuitAndReleasesItsObjects) {
    tearDownGame();
    freeSurface(background);
    freeSurface(menuImage);
    for (const SDL_Event& event :
         {keyDown(SDLK_h), keyDown(SDLK_f), keyDown(SDLK_f), keyDown(SDLK_x), keyUp(SDLK_x), quitEvent()}) {
        pushEvent(event);
    }

    runGame();

    EXPECT_EQ(queuedEventCount(), 0);
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(gameState, Menu);
    EXPECT_EQ(ship, nullptr);
    for (const SpriteSet* set : {shipSet, thrustShipSet, bulletSet, alienSet, dumbAlienSet, alienBulletSet,
                                 healthBonusSet, shootBonusSet, hyperBonusSet}) {
        EXPECT_EQ(set, nullptr);
    }
    EXPECT_TRUE(screenShows(menuImage, 0, 0, 640, 480));

    freeSurface(background);
    freeSurface(menuImage);
    setUpGame();
}

// With sound: the menu music plays at volume 32 from set-up, the game music
// in play, pause and resume follow P, the menu music again after Q, and the
// music fades as the game quits.
TEST_F(MainLoopTest, MusicFollowsTheScreens) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    loadAudio();
    ASSERT_TRUE(soundEnabled);
    ASSERT_NE(menuMusic, nullptr);
    MusicTap tap;
    size_t from = tap.mark();
    restartGame();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    EXPECT_EQ(tap.startedSince(from), "menumusic");

    from = tap.mark();
    pushEvent(keyDown(SDLK_s));
    pass();
    ASSERT_EQ(gameState, Playing);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(tap.startedSince(from), "gamemusic");
    pushEvent(keyDown(SDLK_p));
    pass();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    pushEvent(keyDown(SDLK_p));
    pass();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    from = tap.mark();
    pushEvent(keyDown(SDLK_q));
    pass();
    EXPECT_EQ(gameState, Menu);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    EXPECT_EQ(tap.startedSince(from), "menumusic");

    pushEvent(keyDown(SDLK_q));
    pass();
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);

    Mix_HaltMusic();
    Mix_CloseAudio();
    soundEnabled = false;
}

}  // namespace
