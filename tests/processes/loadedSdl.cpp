// Tells which SDL 1.2 the loader gave this process, classic SDL 1.2 or
// sdl12-compat (SDL 1.2 on top of SDL2), and fails unless it is the one named
// on the command line: a run meant for one library must not quietly test the
// other. Prints the version and the file it came from.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {
// sdl12-compat reports 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
constexpr int firstCompatPatch = 50;
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "classic") != 0 && std::strcmp(argv[1], "compat") != 0)) {
        std::fprintf(stderr, "usage: %s classic|compat\n", argv[0]);
        return 2;
    }
    const SDL_version* version = SDL_Linked_Version();
    Dl_info info{};
    const bool found = dladdr(reinterpret_cast<void*>(&SDL_Linked_Version), &info) != 0;
    const char* kind = version->patch >= firstCompatPatch ? "compat" : "classic";
    std::printf("SDL %d.%d.%d (%s) from %s\n", version->major, version->minor, version->patch, kind,
                found ? info.dli_fname : "an unknown file");
    if (std::strcmp(kind, argv[1]) != 0) {
        std::fprintf(stderr, "expected the %s library%s\n", argv[1],
                     std::strcmp(argv[1], "compat") == 0 ? " (Debian package libsdl1.2-compat)" : "");
        return 1;
    }
    return 0;
}
