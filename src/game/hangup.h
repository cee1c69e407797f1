#pragma once

// SDL turns SIGINT and SIGTERM into a quit event, so the game ends through
// its normal exit and saves its table. A closed terminal or a logout sends
// SIGHUP, which would otherwise end the process on the spot: it is passed on
// as a SIGTERM. Call after SDL_Init; a SIGHUP already ignored stays ignored.
void quitOnHangup();
