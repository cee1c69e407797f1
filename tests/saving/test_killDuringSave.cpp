// Kills a process that saves the score table over and over with SIGKILL at
// random moments, and checks after every kill that the file holds either the
// table saved last or the one being saved, whole, and at the end that at
// most one stray temporary file is left. Usage: test_killDuringSave [kills]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/scoreDriver.h"

namespace {

constexpr int defaultKills = 200;
constexpr unsigned killSeed = 20261213;
// Long enough for several saves, so kills land in every step of one.
constexpr int longestLifeMicros = 25000;
const std::string tableName = "quarvex.scores";
const std::set<std::string> permanentFiles = {tableName, tableName + ".lock"};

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

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<no file>";
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

[[noreturn]] void failWith(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : defaultKills;
    const std::string dir = std::string(QUARVEX_BUILD_DIR) + "/kill-during-save";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + tableName;
    std::ofstream(path, std::ios::binary) << defaultTable();

    std::mt19937 random(killSeed);
    std::uniform_int_distribution<int> lifetime(0, longestLifeMicros);
    std::string saved = contentOf(path);
    int completedSaves = 0;
    int killsInsideASave = 0;
    const auto start = std::chrono::steady_clock::now();

    for (int round = 0; round < kills; ++round) {
        ScoreDriver driver(dir);
        if (driver.ask("load") != "loaded") {
            failWith("the driver did not load the table");
        }
        driver.send("churn");
        std::this_thread::sleep_for(std::chrono::microseconds(lifetime(random)));

        std::string inFlight;
        for (const std::string& line : driver.killAndCollect()) {
            if (line.rfind("saving ", 0) == 0) {
                inFlight = fileTextOf(line.substr(7));
            } else if (line == "saved") {
                saved = inFlight;
                inFlight.clear();
                ++completedSaves;
            }
        }
        killsInsideASave += inFlight.empty() ? 0 : 1;

        const std::string found = contentOf(path);
        if (found != saved && (inFlight.empty() || found != inFlight)) {
            failWith("after kill " + std::to_string(round + 1) + " the file holds\n" + found +
                     "\nwhich is neither the table saved last\n" + saved +
                     (inFlight.empty() ? "" : "\nnor the one being saved\n" + inFlight));
        }
        saved = found;
    }

    int strays = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        if (permanentFiles.count(name) == 0) {
            std::printf("left beside the table: %s\n", name.c_str());
            ++strays;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d kills, %d inside a save, %d saves completed, %.1f s\n", kills, killsInsideASave,
                completedSaves, seconds);
    if (strays > 1) {
        failWith(std::to_string(strays) + " stray files left beside the table");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
