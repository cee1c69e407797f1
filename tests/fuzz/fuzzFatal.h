#pragma once
#include <string>

// What fatal() throws in the fuzz build, so that a refused input ends that
// input only and the fuzz run goes on.
struct FatalRefusal {
    std::string line;
};
