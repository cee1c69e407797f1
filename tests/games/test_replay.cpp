/*
 * Each replay script is parsed and run through runReplay, which returns one text line per frame.
 * Those lines are judged twice: parsed into Frames for a predicate on what the scenario must show,
 * then as raw text against the stored lines. The goldens table drives this comparison and also the
 * check that no script on disk lacks an entry. The remaining tests exercise the harness
 * underneath: repeatability by seed, keys reaching a frame, and script parsing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/world.h"
#include "objects/Ship.h"
#include "support/replay.h"
#include "support/scratchDir.h"

// Golden replays: each script in tests/games/replays plays the whole game
// headless, and every frame's line must match the expected file beside it.
// `make goldens` rewrites the expected files (rewrite_goldens, which ctest
// never runs) after an intended change of the rules; the diff then shows
// what changed.

namespace {
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines with # in the first column are dropped, so a header in an expected
        // file does not shift its frames: entry i still pairs with frame i of the run.
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// The fields of a frame line, by the names of replayColumns.
struct Frame {
    int frame, level, score, health, flags, x, y;
    double vx, vy;
    int angle, aliens, dumb, playerBullets, alienBullets;
    // Read with >>, so it must be one token without spaces. Were it empty, the state would land
    // here and the read of state would fail.
    std::string bonuses;
    int state;
};

Frame parseFrame(const std::string& line) {
    Frame f{};
    std::istringstream in(line);
    in >> f.frame >> f.level >> f.score >> f.health >> f.flags >> f.x >> f.y >> f.vx >> f.vy >> f.angle >>
        f.aliens >> f.dumb >> f.playerBullets >> f.alienBullets >> f.bonuses >> f.state;
    // A failed extraction makes the later ones fail too, so one check after the last field covers
    // them all. Text after the state is not noticed here; the raw line comparison catches it.
    if (!in) throw std::runtime_error("unreadable frame line: " + line);
    return f;
}

bool any(const std::vector<Frame>& frames, const std::function<bool(const Frame&)>& test) {
    for (const Frame& f : frames) {
        if (test(f)) return true;
    }
    return false;
}

// What each scenario is there to show, so a regenerated golden cannot quietly
// lose the point of its script.
struct Golden {
    const char* name;
    const char* shows;
    // Gets the whole run in frame order, and may rely on at least one frame being there.
    std::function<bool(const std::vector<Frame>&)> holds;
};

const Golden goldens[] = {
    {"idle-until-the-aliens-win", "play ends in game over: no health left, back in the menu, score reset",
     [](const std::vector<Frame>& frames) {
         const Frame& last = frames.back();
         return last.health <= 0 && last.state == Menu && last.score == 0 && last.frame > 300 &&
                any(frames, [](const Frame& f) { return f.alienBullets > 0; });
     }},
    {"turn-and-fire", "aliens are struck, roll, score 100 each, and level 2 begins",
     [](const std::vector<Frame>& frames) {
         // At 100 a strike, 300 points on level 2 take three strikes; a score already above 0 on
         // level 1 shows that points come before the level changes.
         return any(frames, [](const Frame& f) { return f.dumb > 0; }) &&
                any(frames, [](const Frame& f) { return f.level == 2 && f.score >= 300; }) &&
                any(frames, [](const Frame& f) { return f.level == 1 && f.score > 0; });
     }},
    {"thrust-and-bounce", "the ship bounces off the top and a side edge",
     [](const std::vector<Frame>& frames) {
         bool topBounce = false;
         bool sideBounce = false;
         for (size_t i = 1; i < frames.size(); ++i) {
             // Up is negative: vy going from -2 to 2 with the ship at y 0 is a bounce, while
             // falling away from the top without having risen is not.
             topBounce = topBounce || (frames[i].y == 0 && frames[i - 1].vy < 0 && frames[i].vy > 0);
             // The product is negative only when vx changes sign: 3 then -3 gives -9, but setting
             // off from rest gives 0 and does not count.
             sideBounce = sideBounce || (frames[i - 1].vx * frames[i].vx < 0 && frames[i].angle == 0);
         }
         return topBounce && sideBounce;
     }},
    {"hyperspace-bonus", "the hyper bonus is picked up and H jumps the ship",
     [](const std::vector<Frame>& frames) {
         int jumps = 0;
         for (size_t i = 1; i < frames.size(); ++i) {
             // Readiness is taken from the frame before, the state in which the jump began.
             const bool ready = (frames[i - 1].flags & HyperspaceReady) != 0;
             // Distance is the sum of both axes: from (100, 100) to (110, 115) is 25, above the
             // limit of 20.
             const int moved = std::abs(frames[i].x - frames[i - 1].x) + std::abs(frames[i].y - frames[i - 1].y);
             jumps += ready && moved > 20 && (frames[i].flags & Invulnerable) != 0 ? 1 : 0;
         }
         // Exactly two, so an extra jump fails the scenario as much as a missing one.
         return jumps == 2;
     }},
};

// A script without an entry above would be rewritten by `make goldens` and
// never played by the test.
TEST(ReplayGoldens, EveryScriptIsPlayedHere) {
    std::set<std::string> known;
    for (const Golden& golden : goldens) known.insert(golden.name);
    for (const auto& entry : std::filesystem::directory_iterator(replayDir)) {
        if (entry.path().extension() == ".script") {
            EXPECT_EQ(known.count(entry.path().stem().string()), 1u) << entry.path();
        }
    }
}

TEST(ReplayGoldens, EveryFrameMatchesTheExpectedFile) {
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.name);
        const std::string base = replayDir + golden.name;
        const std::vector<std::string> actual = runReplay(parseReplayScript(readFile(base + ".script")));
        // Also guards the predicates, which may call back() on the frames.
        ASSERT_FALSE(actual.empty());

        std::vector<Frame> frames;
        for (const std::string& line : actual) frames.push_back(parseFrame(line));
        // Checked apart from the expected file, so rewriting that file cannot make this pass. A
        // failure here still lets the line comparison run.
        EXPECT_TRUE(golden.holds(frames)) << "the replay no longer shows: " << golden.shows;

        const std::vector<std::string> expected = linesOf(readFile(base + ".expected"));
        ASSERT_FALSE(expected.empty()) << base << ".expected is missing; `make goldens` writes it";
        for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
            // Stops at the first difference, since later frames build on it and would mostly
            // repeat the failure.
            ASSERT_EQ(actual[i], expected[i]) << "first difference at frame " << i << " (" << replayColumns << ")";
        }
        // The loop covers only the shorter length: 500 frames played against 400 matching expected
        // lines would get through it and fail here.
        EXPECT_EQ(actual.size(), expected.size()) << "frames played";
    }
}

TEST(ReplayHarness, ASeedReplaysExactlyAndAnotherSeedDiffers) {
    ReplayScript script = parseReplayScript(readFile(replayDir + "thrust-and-bounce.script"));
    script.frames = 120;
    const std::vector<std::string> first = runReplay(script);
    // The second run shares the process with the first, so state left over from one game that
    // affects the next would show up here.
    const std::vector<std::string> second = runReplay(script);
    EXPECT_EQ(first, second);
    script.seed += 1;
    // Without this, the equality above would also hold if the seed were ignored.
    EXPECT_NE(runReplay(script), first);
}

TEST(ReplayHarness, PushedKeysReachThePlayFrame) {
    GameSession session(7);
    ASSERT_TRUE(session.playing());
    ASSERT_EQ(ship->getAngle(), 90);

    // Both keys are queued before a single frame, so that one frame has to handle the shot and the
    // turn.
    session.pushKey(SDLK_SPACE, true);
    session.pushKey(SDLK_LEFT, true);
    session.frame();
    EXPECT_EQ(parseFrame(describeFrame(0)).playerBullets, 1);
    // Exactly 2 means the shot used the heading of 90 from before this frame's turn; at 96 the
    // vertical part would be slightly smaller.
    EXPECT_EQ(ship->getVy(), 2.0f) << "the recoil of one shot at 90 degrees";
    EXPECT_EQ(ship->getAngle(), 96);

    session.pushKey(SDLK_LEFT, false);
    session.frame();
    // A key still held would have turned the ship another 6 degrees, to 102.
    EXPECT_EQ(ship->getAngle(), 96) << "released";
}

struct ScriptCase {
    const char* name;
    const char* text;
    bool valid;
};

TEST(ReplayHarness, ScriptsAreReadOrRefusedWithTheirLine) {
    const ScriptCase cases[] = {
        {"complete", "# comment\nseed 9\nframes 40\n12 down space\n3 up left  # trailing\n\n", true},
        {"unknown key", "seed 9\nframes 4\n1 down tab\n", false},
        {"unknown action", "seed 9\nframes 4\n1 press space\n", false},
        {"missing number", "seed\n", false},
        {"frame not a number", "x down space\n", false},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.valid) {
            EXPECT_THROW(parseReplayScript(c.text), std::runtime_error);
            // The checks below hold the values of the one valid text, so another valid case would
            // have to parse to the same result.
            continue;
        }
        const ReplayScript script = parseReplayScript(c.text);
        EXPECT_EQ(script.seed, 9u);
        EXPECT_EQ(script.frames, 40);
        // Must stop the test on a mismatch, because the lines below index both entries.
        ASSERT_EQ(script.keys.size(), 2u);
        // The text gives frame 12 before frame 3, so this passes only if the parser sorts the
        // keys.
        EXPECT_EQ(script.keys[0].frame, 3) << "in frame order";
        EXPECT_EQ(script.keys[0].key, SDLK_LEFT);
        EXPECT_FALSE(script.keys[0].down);
        EXPECT_EQ(script.keys[1].frame, 12);
        EXPECT_EQ(script.keys[1].key, SDLK_SPACE);
        EXPECT_TRUE(script.keys[1].down);
    }
}
}  // namespace
