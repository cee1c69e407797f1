// Linked into the native game only, not into the library the tests share.
// Libraries run constructors before main: sdl12-compat loads SDL2 from its
// own, and SDL2 then loads any library a player names in SDL_DYNAMIC_API.
// Only an executable's preinit array runs before those, so it is there that
// the setgid game opens its shared table and gives up the group for good.
#include "platform/platform.h"

namespace {

void beforeAnyLibrary(int, char**, char**) { openInstalledScoreFiles(); }

}  // namespace

__attribute__((section(".preinit_array"), used)) void (*const quarvexPreinit)(int, char**,
                                                                              char**) = beforeAnyLibrary;
