/*
 * Reports an unrecoverable error and exits; std::exit destroys no caller's locals.
 */
#include "assets/fatal.h"

#include <cstdlib>
#include <iostream>

void fatal(const std::string& line) {
    std::cerr << line << std::endl;
    std::exit(1);
}
