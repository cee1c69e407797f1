/*
 * Starts the score driver as a child process and talks to it in lines of text over two pipes, one
 * to its standard input and one from its standard output. send writes a command, and readAnswer
 * cuts the incoming bytes into lines, keeping what follows a line in unread. killAndCollect, or
 * else the destructor, kills the child and reaps it.
 */
#include "support/scoreDriver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

ScoreDriver::ScoreDriver(const std::string& programDir) {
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
        execl(QUARVEX_SCORE_DRIVER, QUARVEX_SCORE_DRIVER, programDir.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit actions copied from the parent.
        _exit(127);
    }
    close(input[0]);
    // While the parent held this write end, read would not report the end of the stream once the
    // child is gone.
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

std::string ScoreDriver::readAnswer() {
    for (;;) {
        const size_t end = unread.find('\n');
        if (end != std::string::npos) {
            // One read can bring several lines: from "a\nb\n" this returns "a" and leaves "b\n"
            // for the next call.
            const std::string line = unread.substr(0, end);
            unread.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t length = read(fromDriver, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length <= 0) {
            throw std::runtime_error("the score driver stopped answering");
        }
        unread.append(buffer, static_cast<size_t>(length));
    }
}

std::string ScoreDriver::ask(const std::string& command) {
    send(command);
    return readAnswer();
}

std::vector<std::string> ScoreDriver::killAndCollect() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Keeps the destructor from signalling a process id that is already reaped and may be in use
    // again.
    pid = -1;
    closeIfOpen(toDriver);
    std::vector<std::string> lines;
    try {
        for (;;) {
            lines.push_back(readAnswer());
        }
    } catch (const std::runtime_error&) {
        // The pipe is drained: the driver is gone.
    }
    return lines;
}
