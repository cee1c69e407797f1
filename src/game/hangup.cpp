#include "game/hangup.h"

#include <signal.h>

namespace {
// SDL's handler turns only SIGINT and SIGTERM into a quit: SDL2's, under
// sdl12-compat, takes any other signal it is given for nothing.
void terminateOnHangup(int) { raise(SIGTERM); }
}  // namespace

void quitOnHangup() {
    struct sigaction terminate;
    struct sigaction hangup;
    if (sigaction(SIGTERM, nullptr, &terminate) != 0 || sigaction(SIGHUP, nullptr, &hangup) != 0) {
        return;
    }
    const bool sdlHandlesTerminate = terminate.sa_handler != SIG_DFL && terminate.sa_handler != SIG_IGN;
    if (sdlHandlesTerminate && hangup.sa_handler == SIG_DFL) {
        struct sigaction forward {};
        forward.sa_handler = terminateOnHangup;
        sigemptyset(&forward.sa_mask);
        sigaction(SIGHUP, &forward, nullptr);
    }
}
