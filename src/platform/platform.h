#pragma once
#include <string>

// What differs between the places the game runs. Installed system-wide, the
// native game is setgid games so that every player can save into one shared
// score table. It holds that group only from the exec to the two opens of
// that table and its lock, before any library is set up; every load and save
// then goes through those descriptors, and no code of the game, of a library
// or of anything a library loads can take the group back.

// First thing in main: what the platform needs before SDL starts (natively,
// SDL's settings, and the opens and the drop below if nothing did them yet).
void startPlatform();

// The shared table and its lock, open for the whole run; -1 for a file that
// could not be opened or was not as the install makes it (root and the game
// group, one link, its mode), which the game then neither reads nor writes.
struct SharedScoreFiles {
    int table = -1;
    int lock = -1;
};

// In the setgid layout: opens `table` (read and write) and `lock`, never
// following a link nor waiting on a FIFO, checks that each is what the
// install made, says why on the error stream when not, and gives up the
// setgid group for good (real, effective and saved), or ends the process if
// it cannot. Does nothing outside the setgid layout, and nothing when it has
// already run. Only system calls: natively it first runs before the C++
// runtime is set up.
void openSharedScoreFiles(const char* table, const char* lock);

// Natively, openSharedScoreFiles on the table the build fixed in the program
// (and its lock beside it): the installed game's own files, wherever the
// program was started from. The executable runs it before any library's
// constructor (src/platform/nativeEarlyStart.cpp), and startPlatform again.
void openInstalledScoreFiles();

// What openSharedScoreFiles opened, in the setgid layout; null elsewhere (a
// build tree, a per-user install, the browser), where the table is the file
// "progdir:quarvex.scores" beside the program.
const SharedScoreFiles* sharedScoreFiles();

// Around every save of the table: in the browser, the lock that every page
// of the game shares, with this page's copy of the player's files brought up
// to date first, since another page may have saved; natively nothing (the
// score file's own lock does it). When begin gives false the save does not
// go on; end is called after every begin.
bool beginScoreSave();
void endScoreSave();

// --- Where the game's files are -----------------------------------------

// The directory the game's data stands in, and the score table beside it
// (or a link to it): natively the running program's own directory, with no
// trailing slash.
std::string programDirectory();
