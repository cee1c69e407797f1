#include <gtest/gtest.h>
#include <signal.h>

#include "game/hangup.h"
#include "support/sdlTestEnvironment.h"

namespace {

bool quitQueued() {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event)) {
        quit = quit || event.type == SDL_QUIT;
    }
    return quit;
}

// A test run under nohup, or from a background job, starts with signals
// ignored that a terminal's game has at their defaults.
void terminalDispositions() {
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

// Each case runs in a child of its own, so the signal dispositions it sets
// up do not leak into the next.
TEST(Hangup, ClosingTheTerminalQueuesAQuitAsTerminateDoes) {
    EXPECT_EXIT(
        {
            terminalDispositions();
            openTestScreen();
            quitOnHangup();
            raise(SIGHUP);
            std::exit(quitQueued() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Hangup, AHangupIgnoredBeforeStartStaysIgnored) {
    EXPECT_EXIT(
        {
            terminalDispositions();
            signal(SIGHUP, SIG_IGN);
            openTestScreen();
            quitOnHangup();
            raise(SIGHUP);
            std::exit(quitQueued() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Hangup, WithoutSdlHandlingTerminateAHangupStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            terminalDispositions();
            quitOnHangup();
            raise(SIGHUP);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
