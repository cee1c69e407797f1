// Kills a process that saves the score table over and over in the middle of
// its saves, and checks after every kill that the file holds either the
// table saved last or the one being saved, whole. First it is killed at each
// system call a save makes, in turn (the driver arms a seccomp filter that
// ends it there as SIGKILL would), then with SIGKILL after a random delay
// from a fixed seed, once it has said it is saving.
//   test_killDuringSave [kills] [rename|setgid]
// rename (the default): a table the player owns, replaced by a new file; at
// the end at most one stray temporary file may be left.
// setgid: the installed game's shared table, rewritten in place by a copy of
// the driver made setgid and run by an ordinary user; after every kill the
// table must still be root's and the game group's with its mode, and the
// directory hold nothing else but the lock. Needs root: exits 77 without.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/players.h"
#include "support/scoreDriverClient.h"
#include "support/scratchDir.h"

namespace {

constexpr int defaultKills = 200;
constexpr int skipStatus = 77;
constexpr unsigned killSeed = 20261213;
// A save lasts from tens of microseconds to a few milliseconds (its fsync):
// the delays reach over several, so kills land in every step of one.
constexpr int longestDelayMicros = 5000;
// Every so many rounds a save is seen through to its end before the kill.
constexpr int completedSaveEvery = 10;
// Every so many rounds the table gets blanks after it, as a hand edit might
// leave, so that the new table is shorter than the old one.
constexpr int paddedTableEvery = 3;
constexpr size_t mostBlanks = 3500;
// Far beyond any save, even on a loaded machine: only a hung one takes this.
constexpr std::chrono::milliseconds patience{60000};
const std::string tableName = "quarvex.scores";
const std::string lockName = tableName + ".lock";
constexpr mode_t sharedTableMode = 0664;
constexpr mode_t sharedLockMode = 0660;
// Group-writable, as earlier installs made it: the install's 0755 would keep
// files out by itself, and here only the game's own rule may.
constexpr mode_t sharedDirMode = 02775;
constexpr mode_t setgidProgramMode = 02755;

std::string defaultTable() {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "empty 0\n";
    }
    return text;
}

// "a 1|b 2" as the driver says it, as the file should hold it.
std::string fileTextOf(const std::string& announced) {
    std::string text = announced;
    for (char& c : text) {
        c = c == '|' ? '\n' : c;
    }
    return text + "\n";
}

std::string contentOf(const std::string& path) { return readFileIfAny(path).value_or("<no file>"); }

// Thrown to main, so that the scratch directory goes on the way out.
[[noreturn]] void failWith(const std::string& what) { throw std::runtime_error(what); }

void check(bool holds, const std::string& what) {
    if (!holds) {
        failWith(what);
    }
}

// Rewritten in place, a table may stand for a moment as the new text with
// blanks up to the old length, which reads as the new table.
bool isPaddedFrom(const std::string& found, const std::string& table, size_t oldLength) {
    return found.size() == oldLength && found.size() > table.size() &&
           found.compare(0, table.size(), table) == 0 &&
           found.find_first_not_of(' ', table.size()) == std::string::npos;
}

struct Layout {
    virtual ~Layout() = default;
    virtual std::string tablePath() const = 0;
    virtual std::string programDir() const = 0;
    virtual DriverLaunch launch() const = 0;
    // Replaces the table's text as root would edit it, keeping the file.
    virtual void setTable(const std::string& text) const = 0;
    // The calls of a save that a kill is made to land on, one after another.
    virtual std::vector<std::string> killPoints() const = 0;
    // After every kill: what the layout promises of the files.
    virtual void checkFiles(const std::string& where) const = 0;
    virtual void checkDriver(ScoreDriver&) const {}
    virtual bool paddingAllowed() const = 0;
    virtual void finish() const {}
};

// A player's own table, saved through a temporary file renamed over it.
class RenameLayout : public Layout {
public:
    RenameLayout() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quarvex-kill-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            failWith("cannot make a scratch directory: " + pattern);
        }
        dir = pattern;
        std::ofstream(tablePath(), std::ios::binary) << defaultTable();
    }
    ~RenameLayout() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string tablePath() const override { return dir + "/" + tableName; }
    std::string programDir() const override { return dir; }
    DriverLaunch launch() const override { return {}; }
    void setTable(const std::string& text) const override { std::ofstream(tablePath(), std::ios::binary) << text; }
    // Before the lock, before the read, before the temporary file is made,
    // written, synced, and renamed over the table.
    std::vector<std::string> killPoints() const override {
        return {"openat", "flock", "pread64", "close", "unlink", "fchmod", "write", "fsync", "rename"};
    }
    void checkFiles(const std::string&) const override {}
    bool paddingAllowed() const override { return false; }
    void finish() const override {
        const std::set<std::string> permanentFiles = {tableName, lockName};
        int strays = 0;
        for (const auto& item : std::filesystem::directory_iterator(dir)) {
            const std::string name = item.path().filename().string();
            if (permanentFiles.count(name) == 0) {
                std::printf("left beside the table: %s\n", name.c_str());
                ++strays;
            }
        }
        check(strays <= 1, std::to_string(strays) + " stray files left beside the table");
    }

private:
    std::string dir;
};

// The installed game's layout: the driver setgid to the game group, the
// table and lock as the install makes them, in the group's directory, which
// the driver opens at start as the game opens the one its build names.
class SetgidLayout : public Layout {
public:
    SetgidLayout() : scratch("kill-setgid", true) {
        const std::string program = programDir() + "/score_driver";
        std::filesystem::create_directories(programDir());
        std::filesystem::create_directories(sharedDir());
        std::filesystem::copy_file(QUARVEX_SCORE_DRIVER, program);
        std::ofstream(tablePath(), std::ios::binary) << defaultTable();
        std::ofstream(sharedDir() + "/" + lockName);
        // The owner before the mode: a change of owner clears the setgid bit.
        check(chown(program.c_str(), 0, gameGroup) == 0 && chmod(program.c_str(), setgidProgramMode) == 0 &&
                  chmod(programDir().c_str(), 0755) == 0,
              "cannot make " + program + " setgid");
        giveToGameGroup(sharedDir(), sharedDirMode);
        giveToGameGroup(tablePath(), sharedTableMode);
        giveToGameGroup(sharedDir() + "/" + lockName, sharedLockMode);
        struct stat status;
        check(stat(tablePath().c_str(), &status) == 0, "no table");
        tableInode = status.st_ino;
    }

    std::string tablePath() const override { return sharedDir() + "/" + tableName; }
    std::string programDir() const override { return scratch.path() + "/program"; }
    DriverLaunch launch() const override {
        DriverLaunch launch;
        launch.program = programDir() + "/score_driver";
        launch.player = DriverLaunch::Player{playerUser, playerGroup};
        launch.sharedTable = tablePath();
        return launch;
    }
    void setTable(const std::string& text) const override {
        const int fd = open(tablePath().c_str(), O_WRONLY | O_TRUNC);
        check(
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && close(fd) == 0,
            "cannot rewrite the table for the next round");
    }
    // Before the lock, before the reads, before the table is written over,
    // between the write and the cut to length, and before the fsync: the
    // files were opened at start.
    std::vector<std::string> killPoints() const override { return {"flock", "pread64", "pwrite64", "ftruncate", "fsync"}; }
    void checkFiles(const std::string& where) const override {
        const std::string after = " after the kill" + where;
        expectGameGroups(tablePath(), sharedTableMode, after);
        expectGameGroups(sharedDir() + "/" + lockName, sharedLockMode, after);
        struct stat status;
        check(stat(tablePath().c_str(), &status) == 0 && status.st_ino == tableInode,
              "the table was replaced by another file" + after);
        std::set<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(sharedDir())) {
            names.insert(item.path().filename().string());
        }
        check(names == std::set<std::string>{tableName, lockName},
              "the shared directory holds more than the table and its lock" + after);
    }
    // The copy really ran setgid (it opened the table only the group may
    // write) and, like the game, gave the group up for good.
    void checkDriver(ScoreDriver& driver) const override {
        const std::string expected =
            std::to_string(playerGroup) + " " + std::to_string(playerGroup) + " " + std::to_string(playerGroup);
        const std::string groups = driver.ask("groups");
        check(groups == expected,
              "the setgid driver's groups (real effective saved) are " + groups + ", not " + expected);
    }
    bool paddingAllowed() const override { return true; }

private:
    std::string sharedDir() const { return scratch.path() + "/shared"; }

    static void expectGameGroups(const std::string& path, mode_t mode, const std::string& when) {
        struct stat status;
        check(stat(path.c_str(), &status) == 0, path + " is gone" + when);
        char seen[64];
        std::snprintf(seen, sizeof seen, "%u:%u %04o", static_cast<unsigned>(status.st_uid),
                      static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode & 07777));
        char wanted[64];
        std::snprintf(wanted, sizeof wanted, "0:%u %04o", static_cast<unsigned>(gameGroup),
                      static_cast<unsigned>(mode));
        check(std::string(seen) == wanted, path + " is " + seen + ", not " + wanted + when);
    }

    ReachableScratchDir scratch;
    ino_t tableInode = 0;
};

std::unique_ptr<Layout> layoutNamed(const std::string& name) {
    if (name == "rename") {
        return std::make_unique<RenameLayout>();
    }
    if (name == "setgid") {
        if (geteuid() != 0) {
            std::printf("SKIP: making the driver setgid and running it as another user needs root\n");
            std::exit(skipStatus);
        }
        return std::make_unique<SetgidLayout>();
    }
    failWith("no layout " + name + ": rename or setgid");
}

std::string expectAnnouncement(ScoreDriver& driver, const std::string& where) {
    const std::string line = driver.readAnswer(patience);
    check(line.rfind("saving ", 0) == 0, "the driver said \"" + line + "\", not that it was saving" + where);
    return fileTextOf(line.substr(7));
}

// The rounds of one run and what they have seen.
class KillRounds {
public:
    explicit KillRounds(const Layout& layout) : layout(layout), saved(contentOf(layout.tablePath())) {}

    // Killed as the save makes `call`: by construction inside it, at that step.
    void killAtCall(const std::string& call, bool padded) {
        const std::string where = startRound(padded) + " (killed at " + call + ")";
        const std::unique_ptr<ScoreDriver> started = startDriver(where);
        ScoreDriver& driver = *started;
        check(driver.ask("die-at " + call) == "armed", "the driver cannot die at " + call + where);
        driver.send("step");
        const std::string inFlight = expectAnnouncement(driver, where);
        int endSignal = 0;
        const std::vector<std::string> lines = driver.awaitEnd(patience, endSignal);
        check(lines.empty() && endSignal == SIGSYS, "the save made no " + call + " call" + where);
        judge(inFlight, where);
    }

    // Killed after a random delay once the driver is saving over and over.
    void killAtRandom() {
        const std::string where = startRound(roundsDone % paddedTableEvery == 0);
        const std::unique_ptr<ScoreDriver> started = startDriver(where);
        ScoreDriver& driver = *started;
        // Now and then one save is seen through to its end: it must end, and leave its table.
        if (roundsDone % completedSaveEvery == 0) {
            driver.send("step");
            saved = expectAnnouncement(driver, where);
            check(driver.readAnswer(patience) == "saved", "a save did not end with \"saved\"" + where);
            ++completedSaves;
            ++savesSeenThrough;
            const std::string found = contentOf(layout.tablePath());
            check(found == saved, "a completed save left\n" + found + "\ninstead of\n" + saved + where);
        }
        driver.send("churn");
        // From here on the driver does nothing but save, so the kill lands in a save.
        std::string inFlight = expectAnnouncement(driver, where);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        for (const std::string& line : driver.killAndCollect()) {
            if (line.rfind("saving ", 0) == 0) {
                inFlight = fileTextOf(line.substr(7));
            } else if (line == "saved") {
                saved = inFlight;
                inFlight.clear();
                ++completedSaves;
            }
        }
        judge(inFlight, where);
    }

    int rounds() const { return roundsDone; }

    void report(double seconds) const {
        std::printf("%d kills, %d inside a save, %d saves completed (%d seen through), %.1f s\n", roundsDone,
                    killsInsideASave, completedSaves, savesSeenThrough, seconds);
        if (layout.paddingAllowed()) {
            std::printf("%d kills left the new table padded with blanks, before its file was cut to length\n",
                        killsBeforeTheCut);
        }
        // Between two saves the driver only places a score and writes a
        // line: a few microseconds against a save's opens, writes and fsync.
        // A save that did no work would leave nearly every kill outside one.
        check(2 * killsInsideASave >= roundsDone, "only " + std::to_string(killsInsideASave) + " of " +
                                                      std::to_string(roundsDone) + " kills landed inside a save");
    }

private:
    // A padded table first gets blanks after it, so that the new one is shorter.
    std::string startRound(bool padded) {
        if (padded) {
            // On the table as saved, without the blanks of an earlier round.
            saved.erase(saved.find_last_not_of(" \n") + 1);
            saved += "\n" + std::string(blanks(random), roundsDone % 2 == 0 ? ' ' : '\n');
            layout.setTable(saved);
        }
        return " in round " + std::to_string(roundsDone + 1);
    }

    std::unique_ptr<ScoreDriver> startDriver(const std::string& where) {
        auto driver = std::make_unique<ScoreDriver>(layout.programDir(), layout.launch());
        check(driver->ask("load") == "loaded", "the driver did not load the table" + where);
        layout.checkDriver(*driver);
        return driver;
    }

    // The file holds the table saved last or the one in flight (none when
    // the kill came between two saves), whole.
    void judge(const std::string& inFlight, const std::string& where) {
        killsInsideASave += inFlight.empty() ? 0 : 1;
        const std::string found = contentOf(layout.tablePath());
        // The old length the save in flight found: that of the table saved last.
        const bool padded =
            layout.paddingAllowed() && !inFlight.empty() && isPaddedFrom(found, inFlight, saved.size());
        killsBeforeTheCut += padded ? 1 : 0;
        const bool whole = found == saved || (!inFlight.empty() && found == inFlight) || padded;
        check(whole, "after the kill" + where + " the file holds\n" + found +
                         "\nwhich is neither the table saved last\n" + saved +
                         (inFlight.empty() ? "" : "\nnor the one being saved\n" + inFlight));
        layout.checkFiles(where);
        saved = found;
        ++roundsDone;
    }

    const Layout& layout;
    std::string saved;
    std::mt19937 random{killSeed};
    std::uniform_int_distribution<int> delay{0, longestDelayMicros};
    std::uniform_int_distribution<size_t> blanks{1, mostBlanks};
    int roundsDone = 0;
    int completedSaves = 0;
    int savesSeenThrough = 0;
    int killsInsideASave = 0;
    int killsBeforeTheCut = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : defaultKills;
    try {
        const std::unique_ptr<Layout> layout = layoutNamed(argc > 2 ? argv[2] : "rename");
        KillRounds rounds(*layout);
        const auto start = std::chrono::steady_clock::now();
        // Each step of a save first, with the old table longer than the new one and not.
        for (const std::string& call : layout->killPoints()) {
            for (const bool padded : {false, true}) {
                rounds.killAtCall(call, padded);
            }
        }
        while (rounds.rounds() < kills) {
            rounds.killAtRandom();
        }
        layout->finish();
        rounds.report(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FAIL: %s\n", error.what());
        return 1;
    }
    return 0;
}
