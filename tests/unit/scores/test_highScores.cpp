/*
 * Checks loading, offering and saving of the ten-entry table against the files left on disk. The
 * code under test keeps its state in the global highScores and finds its file through the
 * directory given to setProgramDir, so that is set before a load, and a save works on what was
 * loaded and inserted before it. Plain cases run in the test itself; failures and permissions are
 * tried in children made by EXPECT_EXIT, whose exit code and stderr are checked; two copies at
 * once and peak memory are tried through ScoreDriver.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/progdir.h"
#include "scores/highScores.h"
#include "support/players.h"
#include "support/scoreDriverClient.h"
#include "support/scratchDir.h"

namespace {

using namespace std::string_literals;
using Entry = std::pair<std::string, int32_t>;

// A save that fails prints this line too, despite its wording.
const std::string fileErrorLine = "Error loading high score file progdir:quarvex.scores\n";

// The listed entries, then ("empty", 0) up to ten.
std::vector<Entry> table(std::vector<Entry> entries) {
    entries.resize(highScoreCount, Entry{"empty", 0});
    return entries;
}

std::vector<Entry> currentTable() {
    std::vector<Entry> entries;
    for (const HighScore* entry : highScores) {
        entries.emplace_back(entry->name, entry->score);
    }
    return entries;
}

// The form a save writes: {"a", 5} becomes "a 5" and a newline.
std::string fileTextOf(const std::vector<Entry>& entries) {
    std::string text;
    for (const auto& [name, score] : entries) {
        text += name + " " + std::to_string(score) + "\n";
    }
    return text;
}

// Every name but lock files, which saves leave for the next save to use.
std::vector<std::string> filesIn(const std::string& dir) {
    const std::string lockSuffix = ".lock";
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        // The length is checked first: for a name shorter than the suffix the subtraction would
        // wrap around and compare would throw.
        if (name.size() < lockSuffix.size() ||
            name.compare(name.size() - lockSuffix.size(), lockSuffix.size(), lockSuffix) != 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One file, what a load must make of it, and one offer. expectedPlace is the index the score gets,
// or -1 when it does not qualify. Names belong to places and stay there while scores move down:
// 1000 offered to tenSorted turns a 900, b 800 into a 1000, b 900.
struct TableCase {
    const char* label;
    std::optional<std::string> file;  // none: there is no file at all
    std::vector<Entry> loaded;
    int32_t offered;
    int expectedPlace;
    std::vector<Entry> afterOffer;
    // A file read only in part is kept whole beside the table before the save.
    bool keptAsBackup = false;
};

const std::string tenSorted = "a 900\nb 800\nc 700\nd 600\ne 500\nf 400\ng 300\nh 200\ni 100\nj 50\n";
const std::vector<Entry> tenSortedTable = {{"a", 900}, {"b", 800}, {"c", 700}, {"d", 600}, {"e", 500},
                                           {"f", 400}, {"g", 300}, {"h", 200}, {"i", 100}, {"j", 50}};
// tenSorted after a score of 5000.
const std::vector<Entry> savedFromTen = {{"a", 5000}, {"b", 900}, {"c", 800}, {"d", 700}, {"e", 600},
                                         {"f", 500},  {"g", 400}, {"h", 300}, {"i", 200}, {"j", 100}};
const std::string longName(300, 'n');

// The game reads the first 4096 bytes of a file and no more.
constexpr size_t readLimit = 4096;
const std::string beyondTheLimit = tenSorted + std::string(readLimit, ' ') + "k 99999\n";
// "k 123456" with the limit between its "12" and "3456".
const std::string cutByTheLimit = "a 5\n" + std::string(readLimit - 8, ' ') + "k 123456\n";

// clang-format off
const std::vector<TableCase> tableCases = {
    {"missing file gives defaults and zero does not qualify", std::nullopt, table({}), 0, -1, table({})},
    {"empty file gives defaults", "", table({}), 1, 0, table({{"empty", 1}})},
    {"best score takes the top, names stay put", tenSorted, tenSortedTable, 1000, 0,
     {{"a", 1000}, {"b", 900}, {"c", 800}, {"d", 700}, {"e", 600},
      {"f", 500}, {"g", 400}, {"h", 300}, {"i", 200}, {"j", 100}}},
    {"a tie goes below the equal score", tenSorted, tenSortedTable, 600, 4,
     {{"a", 900}, {"b", 800}, {"c", 700}, {"d", 600}, {"e", 600},
      {"f", 500}, {"g", 400}, {"h", 300}, {"i", 200}, {"j", 100}}},
    {"equal to the tenth does not qualify", tenSorted, tenSortedTable, 50, -1, tenSortedTable},
    {"just above the tenth replaces it", tenSorted, tenSortedTable, 51, 9,
     {{"a", 900}, {"b", 800}, {"c", 700}, {"d", 600}, {"e", 500},
      {"f", 400}, {"g", 300}, {"h", 200}, {"i", 100}, {"j", 51}}},
    {"unsorted order is kept and used as is", "p 100\nq 3\nr 50\n", table({{"p", 100}, {"q", 3}, {"r", 50}}), 10,
     1, table({{"p", 100}, {"q", 10}, {"r", 3}, {"empty", 50}})},
    {"carriage returns are whitespace", "a 5\r\nb 4\r\nc 3\r\n", table({{"a", 5}, {"b", 4}, {"c", 3}}), 1, 3,
     table({{"a", 5}, {"b", 4}, {"c", 3}, {"empty", 1}})},
    {"pairs over lines, several on a line, no final newline", "a\n5 b 4 c\t3\n\n\v d\f\r\n2",
     table({{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}}), 2, 4, table({{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"empty", 2}})},
    {"letters glued to digits begin the next name", "a 12bob 7\n", table({{"a", 12}, {"bob", 7}}), 0, -1,
     table({{"a", 12}, {"bob", 7}})},
    {"a non-number score stops the reading", "a 5\nb x\nc 3\n", table({{"a", 5}}), 0, -1, table({{"a", 5}}), true},
    {"a score beyond 32 bits stops the reading", "a 5\nb 2147483648\nc 3\n", table({{"a", 5}}), 0, -1,
     table({{"a", 5}}), true},
    {"a name with a space stops the reading", "a 5\nJohn Smith 400\nc 3\n", table({{"a", 5}}), 6, 0,
     table({{"a", 6}, {"empty", 5}}), true},
    {"a name that starts with a NUL byte stops the reading", "a 5\n\0 400\nc 3\n"s,
     table({{"a", 5}}), 0, -1, table({{"a", 5}}), true},
    {"signs and the 32-bit extremes are read", "a 2147483647\nb +7\nc -2147483648\n",
     table({{"a", 2147483647}, {"b", 7}, {"c", -2147483647 - 1}}), -5, 2,
     table({{"a", 2147483647}, {"b", 7}, {"c", -5}, {"empty", -2147483647 - 1}})},
    {"a long name is cut to 255 bytes and its score kept", longName + " 42\nz 41\n",
     table({{std::string(255, 'n'), 42}, {"z", 41}}), 0, -1, table({{std::string(255, 'n'), 42}, {"z", 41}}), true},
    {"Latin-1 bytes in names are copied as they are", "caf\xe9 9\n", table({{"caf\xe9", 9}}), 0, -1,
     table({{"caf\xe9", 9}})},
    {"pairs after the tenth are ignored", tenSorted + "k 10000\nl 20000\n", tenSortedTable, 50, -1, tenSortedTable,
     true},
    {"what lies past the read limit is not read", beyondTheLimit, tenSortedTable, 50, -1, tenSortedTable, true},
    {"blanks past the read limit leave the file read in part", tenSorted + std::string(readLimit, ' '),
     tenSortedTable, 50, -1, tenSortedTable, true},
    {"a score the read limit cuts is not read as a shorter one", cutByTheLimit, table({{"a", 5}}), 0, -1,
     table({{"a", 5}}), true},
};
// clang-format on

// The directory is one that another user can reach, wherever the clone is,
// for the tests that play as one.
class HighScoreTable : public ::testing::Test {
protected:
    void SetUp() override { setProgramDir(dir); }

    // Members are set up in the order declared: path is built from dir and dir from scratch, so
    // the order must stay.
    const ReachableScratchDir scratch{"highScores"};
    const std::string dir = scratch.path();
    const std::string path = dir + "/quarvex.scores";
};

// Each case loads a file from disk, offers one score, saves, and reads the
// saved file back.
TEST_F(HighScoreTable, LoadsOffersAndSavesTheTable) {
    for (const TableCase& row : tableCases) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".bak");
        if (row.file) {
            writeFile(path, *row.file);
        }

        testing::internal::CaptureStderr();
        loadHighScores();
        const std::string messages = testing::internal::GetCapturedStderr();
        // A missing file is reported; an empty one, or one whose reading stops half way, loads
        // without a message.
        EXPECT_EQ(messages, row.file ? "" : fileErrorLine);
        EXPECT_EQ(currentTable(), row.loaded);

        // The first record must stay at its address, so an insert may not put a new record in its
        // place.
        const HighScore* const recordsBefore = highScores[0];
        // 600 offered to tenSorted ties with d and so lands at 4, below it; e's 500 moves to f,
        // and j's 50 drops out.
        EXPECT_EQ(insertHighScore(row.offered), row.expectedPlace);
        EXPECT_EQ(currentTable(), row.afterOffer);
        EXPECT_EQ(highScores[0], recordsBefore);

        testing::internal::CaptureStderr();
        saveHighScores();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The file is rewritten even when the score did not qualify. "a 12bob 7" comes back as the
        // lines "a 12" and "bob 7" with eight lines of "empty 0" after them.
        EXPECT_EQ(readFile(path), fileTextOf(row.afterOffer));
        if (row.keptAsBackup) {
            EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"quarvex.scores", "quarvex.scores.bak"}));
            EXPECT_EQ(readFile(path + ".bak"), *row.file);
        } else {
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{"quarvex.scores"});
        }
    }
}

TEST_F(HighScoreTable, FirstStartCreatesTenEmptyLines) {
    testing::internal::CaptureStderr();
    loadHighScores();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), fileErrorLine);
    saveHighScores();
    EXPECT_EQ(readFile(path),
              "empty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\nempty 0\n");
}

TEST_F(HighScoreTable, SavingKeepsTheFilePermissions) {
    writeFile(path, tenSorted);
    // A save that replaces the file by a new one must give it the old one's mode; 0640 differs
    // from the common 0644, so a lost mode shows.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    loadHighScores();
    insertHighScore(777);
    saveHighScores();
    struct stat saved;
    ASSERT_EQ(stat(path.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path).substr(0, 12), "a 900\nb 800\n");
}

// prepare runs in the test's own process, before the save; inChild runs in the child that saves,
// so a limit set there ends with the child.
struct SaveFailure {
    const char* label;
    std::function<std::string(const std::string& scratch)> prepare;  // returns the program dir
    std::function<void()> inChild;
};

// Root ignores permission bits, so each failure here is one the kernel really
// enforces.
const std::vector<SaveFailure> saveFailures = {
    {"read-only filesystem", [](const std::string&) { return std::string("/proc"); }, [] {}},
    {"directory that does not exist", [](const std::string& scratch) { return scratch + "/missing"; }, [] {}},
    {"write cut short by the file size limit", [](const std::string& scratch) { return scratch; },
     [] {
         // Left alone, this signal would kill the process at the limit; ignored, it lets the write
         // fail with an error that the save can report.
         signal(SIGXFSZ, SIG_IGN);
         // Room for the message that gtest captures in a file, not for the table.
         const rlimit small = {1024, 1024};
         setrlimit(RLIMIT_FSIZE, &small);
     }},
    {"old table cannot be replaced",
     [](const std::string& scratch) {
         // A directory with a file in it takes the table's place, and a file cannot be renamed
         // over a directory.
         std::filesystem::remove(scratch + "/quarvex.scores");
         writeFile(scratch + "/quarvex.scores/kept", "kept");
         return scratch;
     },
     [] {}},
};

TEST_F(HighScoreTable, FailedSaveLeavesTheOldFileAndNoLeftovers) {
    std::vector<Entry> longNamed;
    for (char letter = 'a'; letter < 'a' + highScoreCount; ++letter) {
        // Names of 200 letters make the table large: ten lines of about 205 bytes come to some
        // 2050, well over the limit of 1024 that one of the failures sets.
        longNamed.emplace_back(std::string(200, letter), 100);
    }
    const std::string oldTable = fileTextOf(longNamed);
    for (const SaveFailure& failure : saveFailures) {
        SCOPED_TRACE(failure.label);
        const ReachableScratchDir failureDir("highScoresFailure");
        const std::string scratch = failureDir.path();
        writeFile(scratch + "/quarvex.scores", oldTable);
        setProgramDir(scratch);
        loadHighScores();
        ASSERT_EQ(insertHighScore(5000), 0);

        const std::string programDir = failure.prepare(scratch);
        const bool hasOldFile = std::filesystem::is_regular_file(programDir + "/quarvex.scores");
        // Other processes come and go in /proc; only our own directory must stay as it was.
        const bool insideScratch = programDir.rfind(scratch, 0) == 0 && std::filesystem::is_directory(programDir);
        const std::vector<std::string> filesBefore =
            insideScratch ? filesIn(programDir) : std::vector<std::string>{};
        setProgramDir(programDir);

        // The pattern spans the whole of stderr, so a failed save must print the line exactly once
        // and still let the process go on to exit 0.
        EXPECT_EXIT(
            {
                failure.inChild();
                saveHighScores();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "^Error loading high score file progdir:quarvex\\.scores\n$");

        if (hasOldFile) {
            EXPECT_EQ(readFile(programDir + "/quarvex.scores"), oldTable);
        }
        if (std::filesystem::is_directory(programDir + "/quarvex.scores")) {
            EXPECT_EQ(readFile(programDir + "/quarvex.scores/kept"), "kept");
        }
        if (insideScratch) {
            EXPECT_EQ(filesIn(programDir), filesBefore);
        }
        EXPECT_FALSE(std::filesystem::exists(scratch + "/missing"));
    }
}

// Root passes every permission check, so what a player's permissions allow
// is tried in a child process that has become an ordinary user.
void becomePlayer() {
    constexpr uid_t nobody = 65534;
    // The groups go first and the user last: once the user id is given up, the process may no
    // longer change its groups. Run by an ordinary user, the function does nothing.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        // 3 here and 4 in playAGameAsPlayer are unlike the 0 the tests expect, so a child that
        // could not be set up makes the test fail.
        std::_Exit(3);
    }
}

// A run of the game with a permissions test in it: load, a score of 5000,
// save. The table must be there for the player to reach, so that what
// refuses it is the file or the directory the test means, not the path.
void playAGameAsPlayer(const std::string& table) {
    becomePlayer();
    struct stat reached;
    if (stat(table.c_str(), &reached) != 0) {
        std::cerr << "the player cannot reach " << table << ": " << std::strerror(errno) << std::endl;
        std::exit(4);
    }
    loadHighScores();
    insertHighScore(5000);
    saveHighScores();
    std::exit(0);
}

// One line comes from the load that cannot read the table and one from the save that leaves it
// alone.
const std::string twoLoadErrors =
    "^Error loading high score file progdir:quarvex\\.scores\n"
    "Error loading high score file progdir:quarvex\\.scores\n$";

// Names and scores must be stored so that the next load pairs them up again. An entry with an
// empty name would be written as " 400", and the 400 would be read as a name.
TEST_F(HighScoreTable, WhatIsReadIsWrittenBackAsTheSameTable) {
    const std::vector<std::string> files = {
        "\0 400\n"s, "a 5\n\0 400\nb 3\n"s, "\0abc 5 d 6\n"s,    "ab\0cd 7 e\0 8\n"s,   longName + " 1",
        "a 12bob 7", "x -0 y +3\n",         tenSorted + "k 1\n", "caf\xe9\x01\x7f 9\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(testing::PrintToString(file));
        writeFile(path, file);
        loadHighScores();
        const std::vector<Entry> read = currentTable();
        saveHighScores();
        const std::string saved = readFile(path);
        loadHighScores();
        EXPECT_EQ(currentTable(), read);
        EXPECT_EQ(saved, fileTextOf(read));
    }
}

TEST_F(HighScoreTable, AFileThePlayerCannotReadIsLeftAsItWas) {
    writeFile(path, tenSorted);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The player may create files in the directory, so the save cannot be stopped by that: it must
    // itself leave alone a table it could not read.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    EXPECT_EXIT(playAGameAsPlayer(path), ::testing::ExitedWithCode(0), twoLoadErrors);
    struct stat kept;
    ASSERT_EQ(stat(path.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0u);
    // Mode 0 shuts out the test itself too, unless it runs as root.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(readFile(path), tenSorted);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"quarvex.scores"});
}

struct LinkLayout {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name in the program dir, what it points at
    bool targetExists;
};

// A save has to follow the links and write the table they lead to; replacing quarvex.scores itself
// would leave a plain file where the link was and the shared table out of date. A relative target
// counts from the directory the link is in.
TEST_F(HighScoreTable, ALinkedTableIsSavedWhereTheLinkPoints) {
    const std::string shared = dir + "/shared";
    const std::vector<LinkLayout> layouts = {
        {"relative link", {{"quarvex.scores", "shared/table"}}, true},
        {"absolute link", {{"quarvex.scores", shared + "/table"}}, true},
        {"link to a link", {{"quarvex.scores", "hop"}, {"hop", "shared/table"}}, true},
        {"link to a table not made yet", {{"quarvex.scores", "shared/table"}}, false},
    };
    for (const LinkLayout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(shared);
        std::vector<std::string> programFiles = {"shared"};
        for (const auto& [name, target] : layout.links) {
            std::filesystem::create_symlink(target, dir + "/" + name);
            programFiles.push_back(name);
        }
        std::sort(programFiles.begin(), programFiles.end());
        if (layout.targetExists) {
            writeFile(shared + "/table", tenSorted);
        }

        testing::internal::CaptureStderr();
        loadHighScores();
        insertHighScore(5000);
        saveHighScores();
        const std::string messages = testing::internal::GetCapturedStderr();

        // A link to nothing loads like a missing file: the line is printed and the defaults are
        // used.
        EXPECT_EQ(messages, layout.targetExists ? "" : fileErrorLine);
        for (const auto& [name, target] : layout.links) {
            ASSERT_TRUE(std::filesystem::is_symlink(dir + "/" + name));
            EXPECT_EQ(std::filesystem::read_symlink(dir + "/" + name), target);
        }
        EXPECT_EQ(readFile(shared + "/table"),
                  fileTextOf(layout.targetExists ? savedFromTen : table({{"empty", 5000}})));
        EXPECT_EQ(filesIn(shared), std::vector<std::string>{"table"});
        EXPECT_EQ(filesIn(dir), programFiles);
    }
}

// A shared table in a directory the player cannot write is rewritten in
// place; where the directory can take a file, a new one replaces it whole.
TEST_F(HighScoreTable, AClosedDirectoryGetsTheTableRewrittenInPlace) {
    for (const bool directoryWritable : {false, true}) {
        SCOPED_TRACE(directoryWritable ? "writable directory" : "closed directory");
        std::filesystem::remove_all(dir);
        writeFile(path, tenSorted);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chmod(dir.c_str(), directoryWritable ? 0777 : 0555), 0);
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        EXPECT_EXIT(playAGameAsPlayer(path), ::testing::ExitedWithCode(0), "^$");

        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(readFile(path), fileTextOf(savedFromTen));
        // Writing in place keeps the inode; a new file made while the old one still exists has
        // another. The inode must therefore change exactly when the directory is writable.
        EXPECT_EQ(after.st_ino != before.st_ino, directoryWritable);
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"quarvex.scores"});
        // Removing the directory's files later needs write permission on it, which 0555 denies to
        // a test not run as root.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
}

TEST_F(HighScoreTable, APartlyReadFileIsKeptWholeBeforeItsFirstSave) {
    const std::string handEdited = "a 5\nJohn Smith 400\nb 3\n";
    writeFile(path + ".bak", "an older backup\n");
    writeFile(path, handEdited);
    // Reading stops at John, since Smith is no number, so the table holds a 5 and nine empty
    // entries. 7 takes the top and 5 moves down to the second place, under the name empty.
    loadHighScores();
    insertHighScore(7);
    saveHighScores();
    EXPECT_EQ(readFile(path + ".bak"), handEdited);
    EXPECT_EQ(readFile(path), fileTextOf(table({{"a", 7}, {"empty", 5}})));

    // The first save left a file that can be read whole, so the second has nothing to keep and
    // must not put it over the backup.
    insertHighScore(6);
    saveHighScores();
    EXPECT_EQ(readFile(path + ".bak"), handEdited) << "the table read whole is not kept again";
    EXPECT_EQ(readFile(path), fileTextOf(table({{"a", 7}, {"empty", 6}, {"empty", 5}})));
}

// A table file of any size costs the game what a normal one does: of a
// 1 GiB one (sparse, so it costs no disk) it reads what a table it writes can
// hold. Saved over, that file is still kept whole, as a second link to it.
TEST_F(HighScoreTable, AHugeTableCostsNoMoreMemoryThanANormalOne) {
    constexpr off_t hugeSize = off_t(1) << 30;
    constexpr long marginKilobytes = 1024;
    const auto peakKilobytesOfAGame = [this](off_t size) {
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".bak");
        writeFile(path, tenSorted);
        if (size > 0) {
            EXPECT_EQ(truncate(path.c_str(), size), 0);
        }
        ScoreDriver driver(dir);
        EXPECT_EQ(driver.ask("load"), "loaded");
        EXPECT_EQ(driver.ask("insert 5000"), "0");
        EXPECT_EQ(driver.ask("save"), "saved");
        EXPECT_EQ(readFile(path), fileTextOf(savedFromTen));
        return std::stol(driver.ask("peak"));
    };
    const long normal = peakKilobytesOfAGame(0);
    // The huge run comes last, because the checks below look at the backup it leaves.
    const long huge = peakKilobytesOfAGame(hugeSize);
    std::cout << "peak memory of a game: " << normal << " kB with a normal table, " << huge
              << " kB with a 1 GiB one" << std::endl;
    EXPECT_LE(huge, normal + marginKilobytes);
    ASSERT_TRUE(std::filesystem::exists(path + ".bak"));
    EXPECT_EQ(std::filesystem::file_size(path + ".bak"), static_cast<uintmax_t>(hugeSize));
}

// The driver answers with the table on one line: "a 5" and "b 4" become "a 5|b 4". The last
// newline goes first, so no bar is left at the end; entries must not be empty.
std::string announced(const std::vector<Entry>& entries) {
    std::string text = fileTextOf(entries);
    text.pop_back();
    std::replace(text.begin(), text.end(), '\n', '|');
    return text;
}

TEST_F(HighScoreTable, TwoCopiesOfTheGameKeepEachOthersScores) {
    writeFile(path, tenSorted);
    ScoreDriver first(dir);
    ScoreDriver second(dir);
    ASSERT_EQ(first.ask("load"), "loaded");
    ASSERT_EQ(second.ask("load"), "loaded");
    EXPECT_EQ(first.ask("insert 950"), "0");
    EXPECT_EQ(first.ask("save"), "saved");
    // The second copy has not seen the 950 yet: in its own table 850 comes right below 900, at 1.
    // In the table both share after the save it is at 2.
    EXPECT_EQ(second.ask("insert 850"), "1");
    // This save must take in what the file holds now, not write out the table loaded earlier, or
    // the 950 would be lost.
    EXPECT_EQ(second.ask("save"), "saved");

    const std::vector<Entry> both = {{"a", 950}, {"b", 900}, {"c", 850}, {"d", 800}, {"e", 700},
                                     {"f", 600}, {"g", 500}, {"h", 400}, {"i", 300}, {"j", 200}};
    EXPECT_EQ(second.ask("table"), announced(both)) << "the second copy shows the first one's score too";
    EXPECT_EQ(readFile(path), fileTextOf(both));
}

TEST_F(HighScoreTable, TwoCopiesSavingAtOnceLoseNoScore) {
    constexpr int gamesEach = 40;
    writeFile(path, tenSorted);
    ScoreDriver even(dir);
    ScoreDriver odd(dir);
    ASSERT_EQ(even.ask("load"), "loaded");
    ASSERT_EQ(odd.ask("load"), "loaded");
    std::string evenGames;
    std::string oddGames;
    for (int game = 0; game < gamesEach; ++game) {
        // The even copy offers 1000, 1002 up to 1078 and the odd one 1001 up to 1079, so no two
        // scores are equal.
        evenGames += "insert " + std::to_string(1000 + 2 * game) + "\nsave\n";
        oddGames += "insert " + std::to_string(1001 + 2 * game) + "\nsave\n";
    }
    // All commands go out before an answer is read, so the two copies can work at the same time
    // and their saves can meet.
    even.send(evenGames + "table");
    odd.send(oddGames + "table");
    // A game is two commands and so two answers. They are not compared, since the place a score
    // gets depends on how the saves interleave.
    for (int answer = 0; answer < 2 * gamesEach; ++answer) {
        even.readAnswer();
        odd.readAnswer();
    }
    // This answers the table command; once it is read, the saves before it are done and the file
    // can be looked at.
    even.readAnswer();
    odd.readAnswer();

    std::vector<Entry> best;
    for (char name = 'a'; name <= 'j'; ++name) {
        // a gets 1000 + 80 - 1 = 1079 and j gets 1070. Five of these ten come from each copy, so a
        // score lost to the other copy's save would leave a gap here.
        best.emplace_back(std::string(1, name), 1000 + 2 * gamesEach - 1 - (name - 'a'));
    }
    EXPECT_EQ(readFile(path), fileTextOf(best));
}

}  // namespace
