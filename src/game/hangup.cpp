#include "game/hangup.h"

#include <signal.h>

void quitOnHangup() {
    struct sigaction terminate;
    struct sigaction hangup;
    if (sigaction(SIGTERM, nullptr, &terminate) != 0 || sigaction(SIGHUP, nullptr, &hangup) != 0) {
        return;
    }
    const bool sdlHandlesTerminate = terminate.sa_handler != SIG_DFL && terminate.sa_handler != SIG_IGN;
    if (sdlHandlesTerminate && hangup.sa_handler == SIG_DFL) {
        sigaction(SIGHUP, &terminate, nullptr);
    }
}
