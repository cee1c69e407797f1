/*
 * Reports a fatal error by throwing, so the caller's stack unwinds and destructors run.
 */
#include "fuzzFatal.h"

#include "assets/fatal.h"

void fatal(const std::string& line) { throw FatalRefusal{line}; }
