// The real game binary on a copy of its data with one file broken at a time
// (missing, empty, cut in half, random bytes), on SDL's dummy drivers. A file
// the game cannot do without ends it with one line on the error stream and
// status 1; a sound, a tune or an icon it can do without leaves it starting
// cleanly. Never a signal, never a hang.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/dataFiles.h"
#include "assets/spriteKinds.h"
#include "support/scratchDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr unsigned randomBytesSeed = 90210;
constexpr auto runDeadline = std::chrono::seconds(60);
constexpr auto pollPeriod = std::chrono::milliseconds(5);
constexpr int parallelRuns = 3;

// Printed right after SDL_Init, which is what turns SIGTERM into a quit event.
const std::string sdlUpLine = "Joysticks found: ";
const std::string noScoreFileLine = "Error loading high score file progdir:quarvex.scores";
constexpr const char* scoreFileName = "quarvex.scores";
constexpr int scoreTableSize = 10;
const std::string scoresBefore = "ann 300\nbob 200\n";

// Frames each kind must have, by the highest index its sprites use.
const std::map<std::string, int> framesOfKind = [] {
    std::map<std::string, int> frames;
    for (const SpriteKind& kind : spriteKinds) frames[kind.name] = kind.framesNeeded;
    return frames;
}();

const std::vector<std::string> soundFiles = [] {
    std::vector<std::string> files;
    for (const ChunkFile& file : chunkFiles) files.push_back(std::string(soundsDir) + file.name);
    for (const MusicFile& file : musicFiles) files.push_back(std::string(soundsDir) + file.name);
    return files;
}();

enum class Breakage { Missing, Empty, CutInHalf, RandomBytes };
const Breakage allBreakages[] = {Breakage::Missing, Breakage::Empty, Breakage::CutInHalf, Breakage::RandomBytes};

const char* describe(Breakage breakage) {
    // clang-format off
    switch (breakage) {
        case Breakage::Missing: return "missing";
        case Breakage::Empty: return "empty";
        case Breakage::CutInHalf: return "cut in half";
        case Breakage::RandomBytes: return "random bytes";
    }
    // clang-format on
    return "?";
}

// What the game must do with the broken file. A fatal line is either the
// game's own text through and through, or its text followed by SDL's reason.
struct Expectation {
    bool starts = false;
    std::string fatalLine;
    bool wholeLine = false;
    bool beforeScoreTable = false;  // fails before the table's exit action exists
};

Expectation cleanStart() { return {true, "", false, false}; }
Expectation fatalWithReason(const std::string& start) { return {false, start, false, false}; }
Expectation fatalExactly(const std::string& line) { return {false, line, true, false}; }

struct Case {
    std::string file;  // under data/
    Breakage breakage;
    Expectation expected;
    std::string name() const { return "data/" + file + " " + describe(breakage); }
};

std::vector<std::string> linesOf(const std::string& bytes) {
    // As std::getline splits: a last line without a line feed still counts.
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string brokenBytes(const std::string& original, Breakage breakage, const std::string& file) {
    switch (breakage) {
        case Breakage::Missing:
        case Breakage::Empty:
            return "";
        case Breakage::CutInHalf:
            return original.substr(0, original.size() / 2);
        case Breakage::RandomBytes: {
            // Seeded per file, so every run breaks every file the same way.
            std::vector<unsigned> seedWords = {randomBytesSeed};
            seedWords.insert(seedWords.end(), file.begin(), file.end());
            std::seed_seq seed(seedWords.begin(), seedWords.end());
            std::mt19937 random(seed);
            std::string bytes(original.size(), '\0');
            for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
            return bytes;
        }
    }
    return "";
}

// An info file is three numbers (frame count, width, height) and a frame
// name a line; every line is read before any image, then the frames in order.
// The game names a frame it cannot open by its full path in the case's copy.
Expectation infoExpectation(const std::string& kind, const std::string& bytes, const fs::path& pristineKindDir,
                            const fs::path& caseKindDir, const std::set<std::string>& goodFrames) {
    const std::string fault = "Error in file progdir:data/sprites/" + kind + "/info: ";
    const std::vector<std::string> lines = linesOf(bytes);
    const long long found = static_cast<long long>(lines.size());
    constexpr long long numberLines = 3;
    if (found < numberLines) {
        return fatalExactly(fault + "only " + std::to_string(found) + " lines, 3 needed");
    }
    const int declared = std::atoi(lines[0].c_str());
    const int needed = framesOfKind.at(kind);
    if (declared < needed) {
        return fatalExactly(fault + std::to_string(declared) + " frames declared, at least " +
                            std::to_string(needed) + " needed");
    }
    if (found < numberLines + declared) {
        return fatalExactly(fault + "only " + std::to_string(found) + " lines, " +
                            std::to_string(numberLines + declared) + " needed");
    }
    for (int k = 0; k < declared; ++k) {
        const std::string name = lines[numberLines + k].c_str();  // a path ends at a NUL byte
        if (goodFrames.count(name) == 0) {
            return fs::exists(pristineKindDir.string() + "/" + name)
                       ? fatalWithReason("Error loading image: ")
                       : fatalExactly("Error loading image: Couldn't open " + caseKindDir.string() + "/" + name);
        }
    }
    return cleanStart();
}

struct Outcome {
    enum Kind { Exited, Signalled, TimedOut, NotStarted } kind = NotStarted;
    int code = 0;  // exit status or signal number
    int quitSignalSent = 0;
    std::string err;
    long long milliseconds = 0;
    std::string describe() const {
        // clang-format off
        switch (kind) {
            case Exited: return "exit " + std::to_string(code);
            case Signalled: return std::string("signal ") + strsignal(code);
            case TimedOut: return "no end within " + std::to_string(runDeadline.count()) + " s";
            case NotStarted: return "could not start: " + err;
        }
        // clang-format on
        return "?";
    }
};

std::vector<std::string> dummyDriverEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        if (setting.rfind("SDL_VIDEODRIVER=", 0) != 0 && setting.rfind("SDL_AUDIODRIVER=", 0) != 0) {
            env.push_back(setting);
        }
    }
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    return env;
}

// Starts the game, asks it to quit (SIGTERM, or the signal given) once SDL is
// up, and waits for its end; killed only when the deadline has passed.
Outcome runGame(const fs::path& gameDir, int quitSignal = SIGTERM) {
    using Clock = std::chrono::steady_clock;
    Outcome outcome;
    const std::string binary = (gameDir / "quarvex").string();
    const std::string out = (gameDir / "stdout").string();
    const std::string err = (gameDir / "stderr").string();

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = dummyDriverEnvironment();
    std::vector<char*> envp;
    for (std::string& setting : env) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()), nullptr};

    // The game as a terminal starts it: a runner that started this test in
    // the background, or under nohup, leaves SIGINT or SIGHUP ignored, and
    // the game rightly keeps a signal ignored that it was started with.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (const int quitSignal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quitSignals, quitSignal);
    posix_spawnattr_setsigdefault(&attributes, &quitSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        outcome.err = std::strerror(spawned);
        return outcome;
    }

    bool askedToQuit = false;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() - start > runDeadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.kind = Outcome::TimedOut;
            break;
        }
        if (!askedToQuit && readFile(out).find(sdlUpLine) != std::string::npos) {
            kill(pid, quitSignal);
            askedToQuit = true;
            outcome.quitSignalSent = quitSignal;
        }
        std::this_thread::sleep_for(pollPeriod);
    }
    outcome.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (outcome.kind != Outcome::TimedOut) {
        outcome.kind = WIFSIGNALED(status) ? Outcome::Signalled : Outcome::Exited;
        outcome.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    outcome.err = readFile(err);
    return outcome;
}

std::string defaultTable(int from) {
    std::string text;
    for (int i = from; i < scoreTableSize; ++i) text += "empty 0\n";
    return text;
}

class BrokenData {
public:
    BrokenData() : scratch(makeScratchDir("brokenData")), pristine(scratch / "pristine") {
        // The game finds its data directory beside itself.
        const fs::path game(QUARVEX_GAME);
        fs::create_directories(pristine);
        fs::copy_file(game, pristine / "quarvex");
        fs::copy(game.parent_path() / "data", pristine / "data", fs::copy_options::recursive);
        collectCases();
    }

    const std::vector<Case>& cases() const { return all; }
    const fs::path& scratchDir() const { return scratch; }
    fs::path gameDir(size_t index) const { return scratch / ("case" + std::to_string(index)); }

    // A copy of the game with the case's file broken: hard links to the
    // pristine copy, the broken file replaced, never written through a link.
    fs::path layOut(const Case& c, size_t index) const {
        const fs::path game = gameDir(index);
        fs::remove_all(game);
        fs::create_directories(game);
        fs::copy(pristine, game, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        const fs::path target = game / "data" / c.file;
        fs::remove(target);
        if (c.breakage != Breakage::Missing) {
            writeFile(target, brokenBytes(readFile(pristine / "data" / c.file), c.breakage, c.file));
        }
        if (c.expected.starts) {
            writeFile(game / scoreFileName, scoresBefore);
        }
        return game;
    }

private:
    void add(const std::string& file, const Expectation& expected) {
        for (const Breakage breakage : allBreakages) all.push_back({file, breakage, expected});
    }

    void collectCases() {
        Expectation font = fatalWithReason("Error opening font: ");
        font.beforeScoreTable = true;
        add(fontFile, font);
        add(backgroundFile, fatalWithReason("Error loading background: "));
        add(menuImageFile, fatalWithReason("Error loading main menu: "));
        add(hyperIconFile, cleanStart());
        add(shotIconFile, cleanStart());
        for (const std::string& sound : soundFiles) add(sound, cleanStart());

        for (const auto& entry : framesOfKind) {
            const std::string& kind = entry.first;
            const std::string infoFile = "sprites/" + kind + "/info";
            const std::string original = readFile(pristine / "data" / infoFile);
            const std::vector<std::string> lines = linesOf(original);
            const std::set<std::string> frames(lines.begin() + 3, lines.end());
            const fs::path pristineKindDir = pristine / "data/sprites" / kind;
            for (const Breakage breakage : allBreakages) {
                const fs::path caseKindDir = fs::canonical(gameDir(all.size()).parent_path()) /
                                             gameDir(all.size()).filename() / "data/sprites" / kind;
                const std::string broken = brokenBytes(original, breakage, infoFile);
                Expectation expected = breakage == Breakage::Missing
                                           ? fatalExactly("Error opening file progdir:data/" + infoFile)
                                           : infoExpectation(kind, broken, pristineKindDir, caseKindDir, frames);
                all.push_back({infoFile, breakage, expected});
            }
            add("sprites/" + kind + "/" + lines.at(3), fatalWithReason("Error loading image: "));
        }
    }

    const fs::path scratch;
    const fs::path pristine;
    std::vector<Case> all;
};

// Every way the run differs from what the game must do; empty when it does.
std::string faults(const Case& c, const Outcome& outcome, const fs::path& game) {
    std::ostringstream found;
    const Expectation& e = c.expected;
    const std::string& fatalLine = e.fatalLine;
    const int wantedStatus = e.starts ? 0 : 1;
    // A game leaving on its error runs SDL_Quit at exit, which gives SIGTERM
    // back its default: the quit asked of it as SDL came up can land then
    // and end it, on a loaded machine. Its error stream, checked below,
    // still says it was leaving with its one line.
    const bool leavingWhenAsked = !e.starts && outcome.kind == Outcome::Signalled &&
                                  outcome.code == outcome.quitSignalSent;
    if (!leavingWhenAsked && (outcome.kind != Outcome::Exited || outcome.code != wantedStatus)) {
        found << "ended by " << outcome.describe() << ", wanted exit " << wantedStatus << "; ";
    }
    std::vector<std::string> lines = linesOf(outcome.err);
    std::vector<std::string> wanted;
    if (!e.starts && !e.beforeScoreTable) wanted.push_back(noScoreFileLine);
    if (!e.starts) wanted.push_back(fatalLine);
    bool linesMatch = lines.size() == wanted.size();
    for (size_t i = 0; linesMatch && i < lines.size(); ++i) {
        const bool isFatal = !e.starts && i + 1 == wanted.size();
        linesMatch = isFatal && !e.wholeLine
                         ? lines[i].rfind(wanted[i], 0) == 0 && lines[i].size() > wanted[i].size()
                         : lines[i] == wanted[i];
    }
    if (!linesMatch) {
        found << "error stream [" << outcome.err << "], wanted "
              << (e.starts ? std::string("nothing") : "\"" + fatalLine + (e.wholeLine ? "\"" : "...\""))
              << (wanted.size() > 1 ? " after the first-start line" : "") << "; ";
    }
    const fs::path scores = game / scoreFileName;
    const std::string expectedScores = e.starts             ? scoresBefore + defaultTable(2)
                                       : e.beforeScoreTable ? ""
                                                            : defaultTable(0);
    if (expectedScores.empty() ? fs::exists(scores) : readFile(scores) != expectedScores) {
        found << (expectedScores.empty() ? "a score file was written"
                                         : "score file [" + readFile(scores) + "] not as saved at exit")
              << "; ";
    }
    return found.str();
}

struct Row {
    std::string name;
    std::string outcome;
    long long milliseconds = 0;
    std::string faults;
};

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// A sound or a sprite kind added to the game must join the cases.
TEST(BrokenData, TheCasesCoverEverySoundAndSpriteKindBuilt) {
    const fs::path data = fs::path(QUARVEX_GAME).parent_path() / "data";
    std::set<std::string> sounds;
    for (const std::string& file : soundFiles) sounds.insert(fs::path(file).filename());
    EXPECT_EQ(namesIn(data / "sounds"), sounds);
    std::set<std::string> kinds;
    for (const auto& entry : framesOfKind) kinds.insert(entry.first);
    EXPECT_EQ(namesIn(data / "sprites"), kinds);
}

TEST(BrokenData, EachFileBrokenEachWayStartsCleanlyOrEndsWithItsOneLine) {
    BrokenData data;
    const std::vector<Case>& cases = data.cases();
    std::vector<Row> rows(cases.size());
    std::atomic<size_t> next{0};

    auto worker = [&] {
        for (size_t i = next++; i < cases.size(); i = next++) {
            const Case& c = cases[i];
            const fs::path game = data.layOut(c, i);
            const Outcome outcome = runGame(game);
            Row& row = rows[i];
            row.name = c.name();
            row.outcome = outcome.describe();
            if (!outcome.err.empty()) row.outcome += ": " + linesOf(outcome.err).back();
            row.milliseconds = outcome.milliseconds;
            row.faults = faults(c, outcome, game);
            if (row.faults.empty()) fs::remove_all(game);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < parallelRuns; ++i) workers.emplace_back(worker);
    for (std::thread& w : workers) w.join();

    bool allPassed = true;
    std::printf("%-52s %-6s %7s  %s\n", "case", "result", "ms", "outcome");
    for (const Row& row : rows) {
        std::printf("%-52s %-6s %7lld  %s\n", row.name.c_str(), row.faults.empty() ? "ok" : "FAIL",
                    row.milliseconds, row.outcome.c_str());
        EXPECT_EQ(row.faults, "") << row.name;
        allPassed = allPassed && row.faults.empty();
    }
    std::printf("%zu cases, %d at a time\n", rows.size(), parallelRuns);
    if (!allPassed) {
        keepScratchDir(data.scratchDir());
        std::printf("failed cases kept under %s\n", data.scratchDir().c_str());
    }
}

// Whatever asks the game to end (Ctrl-C, a kill, the terminal closing), it
// ends through its normal exit and saves its table.
TEST(Signals, EachWayOfEndingTheGameSavesTheTable) {
    const fs::path scratch = makeScratchDir("signals");
    const fs::path game(QUARVEX_GAME);
    fs::copy_file(game, scratch / "quarvex");
    fs::create_directory_symlink(game.parent_path() / "data", scratch / "data");
    for (const int quitSignal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(quitSignal));
        writeFile(scratch / scoreFileName, scoresBefore);
        const Outcome outcome = runGame(scratch, quitSignal);
        EXPECT_EQ(outcome.describe(), "exit 0");
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(readFile(scratch / scoreFileName), scoresBefore + defaultTable(2));
    }
    fs::remove_all(scratch);
}

}  // namespace
