#pragma once
#include <string>

// What differs between the places the game runs. Installed system-wide, the
// native game is setgid games so that every player can save into one shared
// score table; it holds that group only while it reads or writes the table.

// First thing in main: gives up the privileges the program was started with,
// keeping them in reserve for ScoreFileAccess.
void startPlatform();

// For as long as it lives, the game may read and write the score table.
class ScoreFileAccess {
public:
    ScoreFileAccess();
    ~ScoreFileAccess();
    ScoreFileAccess(const ScoreFileAccess&) = delete;
    ScoreFileAccess& operator=(const ScoreFileAccess&) = delete;

    // True when the program runs setgid: the table is then every player's,
    // and the game's alone to write, so a save may make no file (a file a
    // setgid program makes belongs to the player who ran it).
    bool sharedTable() const { return shared; }

private:
    bool taken = false;
    bool shared = false;
};

// --- Where the game's files are -----------------------------------------

// The directory the game's data stands in, and the score table beside it
// (or a link to it): natively the running program's own directory, with no
// trailing slash.
std::string programDirectory();
