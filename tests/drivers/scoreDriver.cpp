// Plays the part of a running game towards its score file, so tests can have
// real processes save, race and be killed. Usage: score_driver <program dir>
// then commands on standard input, one a line, each answered by one line:
//   load          read the table from the file
//   insert N      offer score N; answers its place
//   save          save the table
//   table         answers the table as "name score|name score|..."
//   churn         for ever: place a new best score and save; announces each
//                 save with "saving <table>" and its end with "saved"
//   groups        answers the real, effective and saved group ids
//   peak          answers the most memory the process has held, in kB
// Like the game, it gives up a setgid group as it starts: a copy made setgid
// saves as the installed game does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "assets/progdir.h"
#include "platform/platform.h"
#include "scores/highScores.h"

namespace {

std::string tableLine() {
    std::string line;
    for (const HighScore* entry : highScores) {
        line += line.empty() ? "" : "|";
        line += std::string(entry->name) + " " + std::to_string(entry->score);
    }
    return line;
}

// Straight to the pipe: a kill must not lose what was already said.
void answer(const std::string& line) {
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::exit(2);
    }
}

[[noreturn]] void churn() {
    for (;;) {
        // Grows a little faster than by one, so the lines change length now and then.
        insertHighScore(highScores[0]->score + 1 + highScores[0]->score / 1000);
        answer("saving " + tableLine());
        saveHighScores();
        answer("saved");
    }
}

std::string groupIds() {
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    getresgid(&real, &effective, &saved);
    return std::to_string(real) + " " + std::to_string(effective) + " " + std::to_string(saved);
}

// The kernel's high-water mark of the resident set.
std::string peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            std::string kilobytes;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    startPlatform();
    if (argc != 2) {
        std::cerr << "usage: score_driver <program dir>" << std::endl;
        return 2;
    }
    setProgramDir(argv[1]);
    std::string command;
    while (std::cin >> command) {
        if (command == "load") {
            loadHighScores();
            answer("loaded");
        } else if (command == "insert") {
            int32_t score = 0;
            std::cin >> score;
            answer(std::to_string(insertHighScore(score)));
        } else if (command == "save") {
            saveHighScores();
            answer("saved");
        } else if (command == "table") {
            answer(tableLine());
        } else if (command == "churn") {
            churn();
        } else if (command == "groups") {
            answer(groupIds());
        } else if (command == "peak") {
            answer(peakKilobytes());
        } else {
            answer("unknown command " + command);
        }
    }
    return 0;
}
