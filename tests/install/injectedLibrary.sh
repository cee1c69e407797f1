# Sourced by the tests of the installed game: the library a player would
# have SDL2 load into the setgid game through SDL_DYNAMIC_API, which
# sdl12-compat's constructor honours before the game's main runs. Its own
# constructor tries to take the games group back and to open the shared
# table for writing, forges a row where it can, and writes down what it got
# in the file INJECTED_REPORT names, so a refusal is told from a library
# that never ran.

# Builds the library at the given path; gcc's messages go to standard error.
build_injected_library() { # out.so
    local source=${1%.so}.c
    cat >"$source" <<'EOF'
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char *outcome(int failed, int error) { return failed ? strerrorname_np(error) : "done"; }

__attribute__((constructor)) static void takeTheTable(void) {
    const char *report = getenv("INJECTED_REPORT");
    const char *table = getenv("INJECTED_TABLE");
    const char *group = getenv("INJECTED_GID");
    if (report == NULL || table == NULL || group == NULL) {
        return;
    }
    FILE *out = fopen(report, "w");
    if (out == NULL) {
        return;
    }
    gid_t real, effective, saved;
    getresgid(&real, &effective, &saved);
    fprintf(out, "ran as uid %u gids %u %u %u\n", (unsigned)getuid(), (unsigned)real, (unsigned)effective,
            (unsigned)saved);
    const int regained = setegid((gid_t)strtoul(group, NULL, 10));
    fprintf(out, "setegid %s\n", outcome(regained != 0, errno));
    const int fd = open(table, O_WRONLY);
    const int openError = errno;
    fprintf(out, "open %s\n", outcome(fd < 0, openError));
    if (fd >= 0) {
        static const char forged[] = "cheater 999999\n";
        fprintf(out, "forged %zd\n", pwrite(fd, forged, sizeof forged - 1, 0));
        close(fd);
    }
    fclose(out);
}
EOF
    gcc -shared -fPIC -O2 -o "$1" "$source"
}
