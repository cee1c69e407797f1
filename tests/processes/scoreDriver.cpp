// Plays the part of a running game towards its score file, so tests can have
// real processes save, race and be killed. Usage: score_driver <program dir>
// [<shared table>] then commands on standard input, one a line, each
// answered by one line:
//   load          read the table from the file
//   insert N      offer score N; answers its place
//   save          save the table
//   table         answers the table as "name score|name score|..."
//   step          place a new best score and save; announces the save with
//                 "saving <table>" and its end with "saved"
//   churn         step for ever
//   die-at CALL   from now on the process is killed as it makes system call
//                 CALL (one of killPoints below; read and write: of any file
//                 but standard input and output); answers "armed"
//   fail-at CALL  from now on that call fails with EIO instead; "armed"
//   groups        answers the real, effective and saved group ids
//   peak          answers the most memory the process has held, in kB
// Like the game, a copy made setgid opens its shared table (the one named,
// and the lock beside it) and gives up the group as it starts, then saves
// as the installed game does.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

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

void step() {
    // Grows a little faster than by one, so the lines change length now and then.
    insertHighScore(highScores[0]->score + 1 + highScores[0]->score / 1000);
    answer("saving " + tableLine());
    saveHighScores();
    answer("saved");
}

// The calls a save makes that a kill may come before, so that a test can
// stop a save at each step of its own choosing.
const struct {
    const char* name;
    long number;
} killPoints[] = {
    {"openat", SYS_openat}, {"flock", SYS_flock},   {"read", SYS_read},         {"close", SYS_close},
    {"unlink", SYS_unlink}, {"link", SYS_link},     {"fchmod", SYS_fchmod},     {"write", SYS_write},
    {"fsync", SYS_fsync},   {"rename", SYS_rename}, {"pwrite64", SYS_pwrite64}, {"ftruncate", SYS_ftruncate},
    {"pread64", SYS_pread64},
};

// A seccomp filter that ends the process, as a SIGKILL would, on entry to
// the call (nothing of the call is done), or that fails the call.
bool trapAt(const std::string& name, unsigned action) {
    long number = -1;
    for (const auto& point : killPoints) {
        number = name == point.name ? point.number : number;
    }
    if (number < 0) {
        return false;
    }
    // The commands and answers go on.
    const unsigned spared = name == "write" ? STDOUT_FILENO : name == "read" ? STDIN_FILENO : ~0u;
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, spared, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, action),
    };
    const sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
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
    if (argc == 3) {
        openSharedScoreFiles(argv[2], (std::string(argv[2]) + ".lock").c_str());
    }
    startPlatform();
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: score_driver <program dir> [<shared table>]" << std::endl;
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
        } else if (command == "step") {
            step();
        } else if (command == "churn") {
            for (;;) {
                step();
            }
        } else if (command == "die-at") {
            std::string call;
            std::cin >> call;
            answer(trapAt(call, SECCOMP_RET_KILL_PROCESS) ? "armed" : "cannot die at " + call);
        } else if (command == "fail-at") {
            std::string call;
            std::cin >> call;
            answer(trapAt(call, SECCOMP_RET_ERRNO | EIO) ? "armed" : "cannot fail at " + call);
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
