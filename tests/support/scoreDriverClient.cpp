/*
 * Runs the score driver as a child with its standard input and output on pipes, applying the
 * launch options in the child between fork and exec. readMore is the one place that reads the
 * pipe; it appends to unread, from which takeLine cuts lines for readAnswer, killAndCollect and
 * awaitEnd. The last two reap the child and set pid to -1, so the destructor kills only a child
 * that is not yet reaped.
 */
#include "support/scoreDriverClient.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// In the child, before exec: the player's ids and no others, as setpriv
// would leave them.
bool becomePlayer(const DriverLaunch::Player& player) {
    // The user id goes last: after giving up root the process could no longer change its groups.
    // Real, effective and saved ids are all set, so no saved id offers a way back.
    return setgroups(0, nullptr) == 0 && setresgid(player.group, player.group, player.group) == 0 &&
           setresuid(player.user, player.user, player.user) == 0;
}

constexpr int cannotBecomePlayer = 126;
constexpr int cannotStart = 127;

}  // namespace

ScoreDriver::ScoreDriver(const std::string& programDir, const DriverLaunch& launch) {
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        for (const int fd : {input[0], input[1], output[0], output[1]}) {
            close(fd);
        }
        // Comes before becomePlayer, so the file is opened with the rights the child started with,
        // not the player's.
        if (!launch.errorFile.empty()) {
            const int error = open(launch.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (error < 0 || dup2(error, STDERR_FILENO) < 0) {
                _exit(cannotStart);
            }
        }
        if (launch.fileSizeLimit && setrlimit(RLIMIT_FSIZE, &*launch.fileSizeLimit) != 0) {
            _exit(cannotStart);
        }
        if (launch.player && !becomePlayer(*launch.player)) {
            _exit(cannotBecomePlayer);
        }
        // A null here ends the argument list early, so a driver without a shared table gets the
        // program directory alone.
        const char* sharedTable = launch.sharedTable.empty() ? nullptr : launch.sharedTable.c_str();
        execl(launch.program.c_str(), launch.program.c_str(), programDir.c_str(), sharedTable,
              static_cast<char*>(nullptr));
        _exit(cannotStart);
    }
    close(input[0]);
    close(output[1]);
    toDriver = input[1];
    fromDriver = output[0];
}

ScoreDriver::~ScoreDriver() {
    closeIfOpen(toDriver);
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    closeIfOpen(fromDriver);
}

void ScoreDriver::send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(toDriver, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("cannot write to the score driver");
    }
}

// Makes at most one read. Without a deadline it blocks until bytes or the end of the stream
// arrive; with one, poll first waits for the time left. An interrupted call also returns More, so
// More does not promise new bytes and callers look at unread again.
ScoreDriver::Read ScoreDriver::readMore(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        pollfd ready = {fromDriver, POLLIN, 0};
        // A deadline already passed must give 0, since a negative timeout would make poll wait
        // without limit.
        const int polled = poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (polled < 0 && errno == EINTR) {
            return Read::More;
        }
        if (polled == 0) {
            return Read::TimedOut;
        }
    }
    char buffer[4096];
    const ssize_t length = read(fromDriver, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) {
        return Read::More;
    }
    if (length <= 0) {
        return Read::Ended;
    }
    unread.append(buffer, static_cast<size_t>(length));
    return Read::More;
}

// Needs a newline in unread. Without one, end is npos: the whole buffer would be returned and end
// + 1 would wrap to 0, erasing nothing.
std::string ScoreDriver::takeLine() {
    const size_t end = unread.find('\n');
    const std::string line = unread.substr(0, end);
    unread.erase(0, end + 1);
    return line;
}

std::string ScoreDriver::readAnswer(std::optional<std::chrono::milliseconds> patience) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (patience) {
        // Fixed once, so an answer that comes in several pieces shares one patience instead of
        // starting it anew at each read.
        deadline = std::chrono::steady_clock::now() + *patience;
    }
    while (unread.find('\n') == std::string::npos) {
        switch (readMore(deadline)) {
            case Read::More:
                break;
            case Read::TimedOut:
                throw std::runtime_error("the score driver gave no answer within " +
                                         std::to_string(patience->count() / 1000) + " s");
            case Read::Ended:
                throw std::runtime_error("the score driver stopped answering");
        }
    }
    return takeLine();
}

std::string ScoreDriver::ask(const std::string& command) {
    send(command);
    return readAnswer();
}

std::vector<std::string> ScoreDriver::killAndCollect() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    closeIfOpen(toDriver);
    while (readMore(std::nullopt) == Read::More) {
    }
    std::vector<std::string> lines;
    while (unread.find('\n') != std::string::npos) {
        lines.push_back(takeLine());
    }
    return lines;
}

std::vector<std::string> ScoreDriver::awaitEnd(std::chrono::milliseconds patience, int& endSignal) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    closeIfOpen(toDriver);
    // Reading until Ended also keeps the child from blocking on a full pipe. When this throws, pid
    // is still set and the destructor ends the child.
    for (Read read; (read = readMore(deadline)) != Read::Ended;) {
        if (read == Read::TimedOut) {
            throw std::runtime_error("the score driver was still there after " +
                                     std::to_string(patience.count() / 1000) + " s");
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    // An ordinary exit gives 0 whatever its exit code.
    endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::vector<std::string> lines;
    while (unread.find('\n') != std::string::npos) {
        lines.push_back(takeLine());
    }
    return lines;
}
