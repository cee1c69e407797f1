#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// How a score driver is started: which copy of the program (a copy made
// setgid saves as the installed game does) and, when root starts it, as
// which user.
struct DriverLaunch {
    std::string program = QUARVEX_SCORE_DRIVER;
    struct Player {
        uid_t user;
        gid_t group;
    };
    std::optional<Player> player;
    // The shared table a setgid copy opens at start, as the installed game
    // opens the one its build names; empty: none.
    std::string sharedTable;
    // RLIMIT_FSIZE as whoever starts the game may set it.
    std::optional<rlimit> fileSizeLimit;
    // Where its error stream goes; empty: the test's own.
    std::string errorFile;
};

// A real process that stands in for a running copy of the game towards its
// score file (tests/processes/scoreDriver.cpp lists its commands).
class ScoreDriver {
public:
    explicit ScoreDriver(const std::string& programDir, const DriverLaunch& launch = {});
    ~ScoreDriver();
    ScoreDriver(const ScoreDriver&) = delete;
    ScoreDriver& operator=(const ScoreDriver&) = delete;

    // Sends one command and returns its one-line answer.
    std::string ask(const std::string& command);
    // For commands sent ahead with send(), one answer at a time.
    void send(const std::string& command);
    // Throws when the driver has ended, or when no whole line has come
    // within `patience`.
    std::string readAnswer(std::optional<std::chrono::milliseconds> patience = std::nullopt);
    // Ends the process with SIGKILL and returns every line it had written.
    std::vector<std::string> killAndCollect();
    // Waits for the process to end by itself (throws when it has not within
    // `patience`) and returns every line it had written; `endSignal` is the
    // signal that ended it, or 0.
    std::vector<std::string> awaitEnd(std::chrono::milliseconds patience, int& endSignal);

    pid_t processId() const { return pid; }

private:
    enum class Read { More, TimedOut, Ended };
    Read readMore(std::optional<std::chrono::steady_clock::time_point> deadline);
    std::string takeLine();

    pid_t pid = -1;
    int toDriver = -1;
    int fromDriver = -1;
    std::string unread;
};
