#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A real process that stands in for a running copy of the game towards its
// score file (tests/drivers/scoreDriver.cpp lists its commands).
class ScoreDriver {
public:
    explicit ScoreDriver(const std::string& programDir);
    ~ScoreDriver();
    ScoreDriver(const ScoreDriver&) = delete;
    ScoreDriver& operator=(const ScoreDriver&) = delete;

    // Sends one command and returns its one-line answer.
    std::string ask(const std::string& command);
    // For commands sent ahead with send(), one answer at a time.
    void send(const std::string& command);
    std::string readAnswer();
    // Ends the process with SIGKILL and returns every line it had written.
    std::vector<std::string> killAndCollect();

private:

    pid_t pid = -1;
    int toDriver = -1;
    int fromDriver = -1;
    std::string unread;
};
