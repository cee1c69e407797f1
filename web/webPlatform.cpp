// The platform unit in the browser: the game's data is packed into the page
// at QUARVEX_WEB_PROGRAM_DIR, and the player's score table lives in the
// browser's IndexedDB, which the file system shows under playerFilesDir and
// which every page of the game open at once shares (library_files.js).
#include "platform/platform.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "assets/progdir.h"
#include "game/world.h"
#include "scores/highScores.h"

namespace {

constexpr const char* playerFilesDir = "/player";
// Emscripten starts with a umask of 0777, which would make every saved table
// unreadable (mode 0000) to the next visit.
constexpr mode_t usualUmask = 022;

// Shows the IndexedDB store at `dir` and fills it with what the browser
// kept; false when the browser refuses it (the page then says so).
// JavaScript, which clang-format would break.
// clang-format off
EM_ASYNC_JS(int, mountPlayerFiles, (const char* dir), {
    return await quarvexPlayerFiles.open(UTF8ToString(dir)) ? 1 : 0;
});

// The lock every page shares, and this page's copy of the player's files
// brought up to date: suspends the game until both are had.
EM_ASYNC_JS(int, lockPlayerFiles, (), {
    return await quarvexPlayerFiles.beginSave() ? 1 : 0;
});

// Once the program has begun to exit it cannot be suspended: the save made
// from the exit handler must not wait for anything.
EM_JS(int, playerFilesExiting, (), {
    return quarvexPlayerFiles.exiting ? 1 : 0;
});

EM_JS(void, unlockPlayerFiles, (), {
    quarvexPlayerFiles.endSave();
});

// The page tells a first visit's missing table from a failing one by it.
EM_JS(void, nameScoreTable, (const char* path), {
    quarvexPlayerFiles.tablePath = UTF8ToString(path);
});
// clang-format on

std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

void startPlatform() {
    umask(usualUmask);
    if (mountPlayerFiles(playerFilesDir) == 0) {
        std::fprintf(stderr, "The browser keeps no files: scores last until the page closes\n");
    }
    // The table beside the program is a link into the player's files, as an
    // installed game links to its shared table; saves follow it.
    const std::string table = resolvePath(highScoreFile);
    const std::string kept = std::string(playerFilesDir) + "/" + fileName(table);
    symlink(kept.c_str(), table.c_str());
    nameScoreTable(table.c_str());
}

std::string programDirectory() { return QUARVEX_WEB_PROGRAM_DIR; }

// A page runs as its player, with no group to hold or give up: the table is
// the player's own, beside the program.
void openSharedScoreFiles(const char*, const char*) {}
const SharedScoreFiles* sharedScoreFiles() { return nullptr; }

// A score enters the table only at game over, which saves it at once. At
// exit there is nothing new when that save went through (the table is in the
// database), and nothing that can be kept when it did not (the page has said
// so): the save at exit stays in this page's memory, with no lock and no
// write-through, which could only put an older table over another page's.
bool beginScoreSave() {
    if (playerFilesExiting() != 0) {
        return true;
    }
    return lockPlayerFiles() != 0;
}

void endScoreSave() { unlockPlayerFiles(); }

// The page pauses a game left in play, and only then (a P would resume a
// paused one), and gives a pad's Start the key of the screen shown
// (page.js): it reads the game's state here.
extern "C" EMSCRIPTEN_KEEPALIVE int quarvexGameState() { return gameState; }
