#pragma once
#include <string>

// Writes one line to the error stream, flushes it and ends the process with
// status 1 through exit(), so the exit actions already registered still run.
[[noreturn]] void fatal(const std::string& line);
