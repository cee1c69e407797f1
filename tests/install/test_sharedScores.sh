#!/usr/bin/env bash
# Installed system-wide, the game keeps one score table for all players: it
# runs setgid games, opens the table and its lock before any library starts,
# gives the group up for good, and rewrites the table in place through what
# it opened, so the table and its lock stay root's and the group's. This
# installs the build into a scratch /usr, its table into the directory the
# build fixed in the program, seen through a scratch directory in a mount
# namespace of the test's own, has two ordinary users (neither root nor in
# games) each play until a score enters the shared table and see the
# other's, and checks after every save that neither can write, chmod or lock
# the table, put a file beside it, or have SDL's disk audio write into it.
# On the way a player tries what a game of theirs could do: slip a library
# into a copy on sdl12-compat through SDL_DYNAMIC_API, hold the lock for
# ever, save under a file-size limit; the game must hold no games id at any
# time. The layouts of a one-player install and of a packager's install
# without root, and a reinstall over a table left with a player's owner and
# mode, are checked on the way.
# Arguments: the build directory and the font file the build copied into its
# data, which an install links to. Needs root; skipped (status 77) otherwise.
SCRIPT=$(realpath "$0")
source "$(dirname "$SCRIPT")/../e2e/lib.sh"
source "$(dirname "$SCRIPT")/injectedLibrary.sh"

SKIP_STATUS=77
IN_NAMESPACE=0
if [[ ${1:-} == --in-namespace ]]; then
    IN_NAMESPACE=1
    shift
fi
BUILD=${1:-}
FONT=${2:-}
[[ -f "$BUILD/cmake_install.cmake" && -f "$FONT" ]] || { echo "usage: $0 <build directory> <font file>" >&2; exit 2; }
BUILD=$(realpath "$BUILD")
FONT_NAME=$(basename "$FONT")
[[ $(id -u) == 0 ]] || { echo "SKIP: installing a setgid games game and playing as other users need root"; exit "$SKIP_STATUS"; }

# Where the build fixed the shared table in the program, as its install lays it.
grep -q '^set(scoreDir "' "$BUILD/installLayout.cmake" 2>/dev/null ||
    { echo "FAIL: $BUILD/installLayout.cmake names no score directory" >&2; exit 1; }
SHARED_DIR=$(sed -n 's/^set(scoreDir "\(.*\)")$/\1/p' "$BUILD/installLayout.cmake")
[[ -n $SHARED_DIR ]] ||
    { echo "SKIP: this build keeps no shared score table (configure it with -DQUARVEX_SHARED_SCORES=ON)"; exit "$SKIP_STATUS"; }
[[ $SHARED_DIR == /* ]] || { echo "FAIL: the build's score directory is no absolute path: $SHARED_DIR" >&2; exit 1; }

# The machine's own state directory is never touched: the rest runs in a
# mount namespace where a scratch directory stands in for it.
if ((IN_NAMESPACE == 0)); then
    command -v unshare >/dev/null || { echo "missing tool: unshare" >&2; exit 2; }
    exec unshare --mount --propagation private bash "$SCRIPT" --in-namespace "$BUILD" "$FONT"
fi

GAME_GROUP=games
GAME_GID=$(getent group "$GAME_GROUP" | cut -d: -f3)
[[ -n "$GAME_GID" ]] || { echo "FAIL: no group $GAME_GROUP, which the install gives the game to" >&2; exit 1; }
# Two players as uid:gid; setpriv needs no account for them.
FIRST=43210:43211
SECOND=43220:43221
PLAYERS=("$FIRST" "$SECOND")
for tool in setpriv unshare findmnt flock prlimit mount cmake gcc patchelf Xvfb xdotool compare "$E2E_CONVERT"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done

as_player() { # uid:gid command...
    local ids=$1
    shift
    setpriv --reuid="${ids%:*}" --regid="${ids#*:}" --clear-groups "$@"
}

# The scratch tree goes where the players can reach it, on a filesystem that
# honours setgid (/tmp may be mounted nosuid), wherever the clone lives.
SCRATCH_BASE=""
for base in /var/tmp /tmp; do
    as_player "$FIRST" test -x "$base" 2>/dev/null || continue
    findmnt -n -o OPTIONS -T "$base" | tr ',' '\n' | grep -qx nosuid && continue
    SCRATCH_BASE=$base
    break
done
[[ -n "$SCRATCH_BASE" ]] ||
    { echo "FAIL: no directory that other users can reach on a filesystem that honours setgid (/var/tmp, /tmp)" >&2; exit 1; }

e2e_now_ms
E2E_START_MS=$E2E_NOW_MS
E2E_TMP=$(mktemp -d "$SCRATCH_BASE/quarvex-install-test.XXXXXX")
chmod 755 "$E2E_TMP"
mkdir -p "$E2E_TMP/shots" "$E2E_TMP/cwd"

# Installing writes the build's install_manifest.txt; the one a person made
# for uninstalling is put back afterwards.
MANIFEST=$BUILD/install_manifest.txt
[[ -f "$MANIFEST" ]] && cp -p "$MANIFEST" "$E2E_TMP/manifest.kept"
restore_manifest() {
    if [[ -f "$E2E_TMP/manifest.kept" ]]; then cp -p "$E2E_TMP/manifest.kept" "$MANIFEST"; else rm -f "$MANIFEST"; fi
}
LOCK_HOLDER=""
cleanup() {
    local status=$?
    if [[ -n $LOCK_HOLDER ]]; then
        kill "$LOCK_HOLDER" 2>/dev/null
        wait "$LOCK_HOLDER" 2>/dev/null
    fi
    restore_manifest
    (exit "$status")
    e2e_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

install_into() { # log prefix [cmake -D settings...]
    local log=$1 prefix=$2
    shift 2
    cmake -DCMAKE_INSTALL_PREFIX="$prefix" "$@" -P "$BUILD/cmake_install.cmake" >"$log" 2>&1
}

mode_owner() { stat -c '%a %U %G' "$1"; }

# The program opens the table by the path compiled into it; here that path
# leads into scratch: a scratch directory is mounted over the deepest part of
# it the machine has, which must hold none of the test's own files.
TABLE=$SHARED_DIR/quarvex.scores
LOCK=$TABLE.lock
e2e_check "the program opens its table at $TABLE" grep -qaF "$TABLE" "$BUILD/quarvex"
STATE_MOUNT=$SHARED_DIR
while [[ ! -d $STATE_MOUNT ]]; do STATE_MOUNT=$(dirname "$STATE_MOUNT"); done
for needed in "$E2E_TMP" "$BUILD" "$FONT" "$SCRIPT"; do
    [[ $STATE_MOUNT != / && $needed/ != "$STATE_MOUNT"/* ]] ||
        e2e_fail "the table's directory $SHARED_DIR would be seen through $STATE_MOUNT, which holds $needed"
done
mkdir -m 755 "$E2E_TMP/state"
mount --bind "$E2E_TMP/state" "$STATE_MOUNT" || e2e_fail "cannot mount a scratch directory over $STATE_MOUNT"
e2e_check "$STATE_MOUNT is the test's scratch directory here" test "$(stat -c %d:%i "$STATE_MOUNT")" = "$(stat -c %d:%i "$E2E_TMP/state")"

# --- one player's install: the table stays beside the program ----------------
HOME_PREFIX=$E2E_TMP/home/.local
install_into "$E2E_TMP/install-home.log" "$HOME_PREFIX" -DQUARVEX_SHARED_SCORES=AUTO ||
    e2e_fail "install into $HOME_PREFIX: $(tail -5 "$E2E_TMP/install-home.log")"
e2e_check "one player's install: a plain program ($(mode_owner "$HOME_PREFIX/lib/games/quarvex/quarvex"))" \
    test "$(stat -c %a "$HOME_PREFIX/lib/games/quarvex/quarvex")" = 755
e2e_check "one player's install: no shared table, nothing in var" \
    test ! -e "$HOME_PREFIX/lib/games/quarvex/quarvex.scores" -a ! -L "$HOME_PREFIX/lib/games/quarvex/quarvex.scores" \
    -a ! -e "$HOME_PREFIX/var"

# --- a packager's install without root: the modes, and a word on the group ---
# It runs without root in a user namespace where root's own ids show as a
# player's: `id -u` says 43210, nothing can be given to another owner or
# group, and no permission is overridden, but the files root owns are still
# its own, so it reads the build wherever the clone lives (one under /root is
# closed to every other user).
PACKAGE_ROOT=$E2E_TMP/package
mkdir -p "$PACKAGE_ROOT"
unshare --user --map-user="${FIRST%:*}" --map-group="${FIRST#*:}" \
    env DESTDIR="$PACKAGE_ROOT" cmake -DCMAKE_INSTALL_PREFIX=/usr -DQUARVEX_SHARED_SCORES=AUTO \
    -P "$BUILD/cmake_install.cmake" >"$E2E_TMP/install-package.log" 2>&1 ||
    e2e_fail "install without root: $(tail -5 "$E2E_TMP/install-package.log")"
restore_manifest
# The table stays where the build fixed it, whatever the prefix installed to.
e2e_check "without root the install says the packager must set the group" \
    grep -qF "packager must give $SHARED_DIR, /usr/lib/games/quarvex/quarvex" "$E2E_TMP/install-package.log"
e2e_check "without root the program is still setgid" \
    test "$(stat -c %a "$PACKAGE_ROOT/usr/lib/games/quarvex/quarvex")" = 2755
e2e_check "without root the table's directory is still 755" \
    test "$(stat -c %a "$PACKAGE_ROOT$SHARED_DIR")" = 755
e2e_check "the package holds no table and no lock: its postinst makes them ($(ls -A "$PACKAGE_ROOT$SHARED_DIR"))" \
    test -z "$(ls -A "$PACKAGE_ROOT$SHARED_DIR")"
e2e_check "the packaged link points at the table the program opens" \
    test "$(readlink "$PACKAGE_ROOT/usr/lib/games/quarvex/quarvex.scores")" = "$TABLE"
# Within /usr the font link is relative, as Debian wants it, and still lands on the font.
e2e_check "the packaged font link is relative" \
    test "$(readlink "$PACKAGE_ROOT/usr/share/games/quarvex/$FONT_NAME")" = "$(realpath -sm --relative-to=/usr/share/games/quarvex "$FONT")"
e2e_check "the packaged font link leads to the font" \
    test "$(realpath -m "$PACKAGE_ROOT/usr/share/games/quarvex/$(readlink "$PACKAGE_ROOT/usr/share/games/quarvex/$FONT_NAME")")" = "$PACKAGE_ROOT$FONT"

# --- the system-wide install, into a scratch /usr and the scratch state -------
PREFIX=$E2E_TMP/usr
PROGRAM_DIR=$PREFIX/lib/games/quarvex
install_system_wide() { # log
    install_into "$1" "$PREFIX" -DQUARVEX_SHARED_SCORES=ON ||
        e2e_fail "install into $PREFIX: $(tail -5 "$1")"
    restore_manifest
}
# What the install makes of the shared files, and what every save must leave.
TABLE_STATE="664 root $GAME_GROUP"
LOCK_STATE="660 root $GAME_GROUP"
check_shared_files() { # when
    e2e_check "$1: the table is root:$GAME_GROUP 0664 ($(mode_owner "$TABLE"))" test "$(mode_owner "$TABLE")" = "$TABLE_STATE"
    e2e_check "$1: the lock is root:$GAME_GROUP 0660 ($(mode_owner "$LOCK"))" test "$(mode_owner "$LOCK")" = "$LOCK_STATE"
    e2e_check "$1: the directory holds the table and its lock only ($(ls -A "$SHARED_DIR" | tr '\n' ' '))" \
        test "$(ls -A "$SHARED_DIR" | tr '\n' ' ')" = "quarvex.scores quarvex.scores.lock "
}

install_system_wide "$E2E_TMP/install.log"
e2e_check "the program is setgid games ($(mode_owner "$PROGRAM_DIR/quarvex"))" \
    test "$(mode_owner "$PROGRAM_DIR/quarvex")" = "2755 root $GAME_GROUP"
e2e_check "the table's directory is root:games 0755 ($(mode_owner "$SHARED_DIR"))" \
    test "$(mode_owner "$SHARED_DIR")" = "755 root $GAME_GROUP"
check_shared_files "installed"
e2e_check "the install made the table with the ten default scores" cmp -s "$TABLE" <(e2e_default_scores)
e2e_check "games/quarvex links to the program" \
    test "$(readlink "$PREFIX/games/quarvex")" = ../lib/games/quarvex/quarvex
e2e_check "data beside the program links to share/games/quarvex" \
    test "$(readlink "$PROGRAM_DIR/data")" = ../../../share/games/quarvex
e2e_check "the font is the font package's file" \
    test "$(readlink "$PREFIX/share/games/quarvex/$FONT_NAME")" = "$FONT"
e2e_check "the table beside the program links to the shared one" \
    test "$(readlink "$PROGRAM_DIR/quarvex.scores")" = "$TABLE"
e2e_check "a player reaches the installed data" as_player "$FIRST" test -r "$PREFIX/share/games/quarvex/mainmenu.png"

# --- a reinstall gives the table back to root, with its scores -----------------
# Ten scores any game beats, under one name, so that afterwards only the rows
# the two games took have changed; left as an earlier version left them, the
# player's own, and the lock open to all.
for i in $(seq 10); do echo "arcade -1"; done >"$TABLE"
cp "$TABLE" "$E2E_TMP/table.seeded"
chown "$FIRST" "$TABLE" "$LOCK"
chmod 600 "$TABLE"
chmod 644 "$LOCK"
install_system_wide "$E2E_TMP/reinstall.log"
check_shared_files "reinstalled"
e2e_check "the reinstall kept the table's scores" cmp -s "$TABLE" "$E2E_TMP/table.seeded"
TABLE_INODE=$(stat -c %i "$TABLE")
touch "$E2E_TMP/installed.stamp"

# A command a player runs must fail for the reason given, in its own words
# (the C locale's): failing for any other would say nothing of the files.
check_refused() { # what reason uid:gid command...
    local what=$1 reason=$2 player=$3 said status=0
    shift 3
    said=$(as_player "$player" env LC_ALL=C "$@" 2>&1) || status=$?
    ((status != 0)) || e2e_fail "$what: it was done"
    [[ $said == *"$reason"* ]] || e2e_fail "$what: not refused with \"$reason\" but: $said"
    e2e_log "ok: $what ($reason)"
}

# Whatever a player tries without the game: forge the table, take it from
# everyone, hold its lock for ever, or leave a file of their own beside it.
check_players_locked_out() { # when
    local player before=$E2E_TMP/table.before-attempts
    cp "$TABLE" "$before"
    for player in "${PLAYERS[@]}"; do
        check_refused "$1: $player cannot write the table" "Permission denied" "$player" \
            sh -c 'echo cheater 999999 >"$0"' "$TABLE"
        check_refused "$1: $player cannot change its mode" "Operation not permitted" "$player" chmod 000 "$TABLE"
        check_refused "$1: $player cannot open its lock to hold it" "Permission denied" "$player" flock -n "$LOCK" true
        check_refused "$1: $player cannot make a file beside it" "Permission denied" "$player" \
            touch "$SHARED_DIR/intruder"
        e2e_check "$1: $player can read it" as_player "$player" test -r "$TABLE"
    done
    e2e_check "$1: the table is as it was" cmp -s "$TABLE" "$before"
    e2e_check "$1: the table is the same file ($(stat -c %i "$TABLE"), installed as $TABLE_INODE)" \
        test "$(stat -c %i "$TABLE")" = "$TABLE_INODE"
    check_shared_files "$1"
}
check_players_locked_out "before play"

# --- the players play ---------------------------------------------------------
E2E_DATA=$PREFIX/share/games/quarvex
e2e_make_references
e2e_start_xvfb

# No libfaketime: the loader does not preload it into a setgid program.
# Extra arguments are environment settings for SDL. PROGRAM, when set, is
# started instead of the installed game; FSIZE_LIMIT, when set (soft:hard),
# is the file-size limit it starts with, as a player's shell can give it.
# The game's output then goes through pipes, which no such limit cuts short,
# to readers that end with it.
OUTPUT_READERS=()
launch_as() { # uid:gid [settings...]
    local player=$1 out err
    shift
    e2e_new_run
    out=$E2E_OUT
    err=$E2E_ERR
    OUTPUT_READERS=()
    if [[ -n ${FSIZE_LIMIT:-} ]]; then
        out=$E2E_OUT.pipe
        err=$E2E_ERR.pipe
        mkfifo "$out" "$err"
        cat <"$out" >"$E2E_OUT" &
        OUTPUT_READERS+=($!)
        cat <"$err" >"$E2E_ERR" &
        OUTPUT_READERS+=($!)
    fi
    (
        cd "$E2E_TMP/cwd" &&
            exec ${FSIZE_LIMIT:+prlimit "--fsize=$FSIZE_LIMIT"} \
                setpriv --reuid="${player%:*}" --regid="${player#*:}" --clear-groups \
                env -i DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy PATH=/usr/bin:/bin "$@" \
                "${PROGRAM:-$PREFIX/games/quarvex}" >"$out" 2>"$err"
    ) &
    E2E_GAME_PID=$!
}

# The file-size limit of the running game, as the kernel has it.
check_file_size_limit() { # soft:hard
    e2e_check "the game's file-size limit is $1" \
        grep -Eq "^Max file size +${1%:*} +${1#*:} +bytes" "/proc/$E2E_GAME_PID/limits"
}

# Real, effective, saved and file-system group of the running game, as the
# kernel has them: the player's own in all four, games in none, and no
# supplementary group, so nothing the game runs can take games back.
check_group_dropped() { # uid:gid when
    local gid=${1#*:} gids groups
    gids=$(awk '/^Gid:/ { print $2, $3, $4, $5 }' "/proc/$E2E_GAME_PID/status")
    groups=$(awk '/^Groups:/ { $1 = ""; print }' "/proc/$E2E_GAME_PID/status" | tr -d ' ')
    e2e_check "$2: the game's group ids are all $gid, games given up (real effective saved fs: $gids; groups '$groups')" \
        test "$gids/$groups" = "$gid $gid $gid $gid/"
}

quit_from_menu() { # what
    e2e_key q
    e2e_wait_exit 20
    e2e_check "Q ends $1 with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0
    ((${#OUTPUT_READERS[@]} == 0)) || wait "${OUTPUT_READERS[@]}"
    OUTPUT_READERS=()
    rm -f "$E2E_OUT.pipe" "$E2E_ERR.pipe"
}

# SDL's disk audio driver writes its sound to the file a player names, as
# the player: into the shared table, or into a new file beside it, it must
# not get. The game starts anyway, without sound.
for target in "$TABLE" "$SHARED_DIR/sound.raw"; do
    cp "$TABLE" "$E2E_TMP/table.before-sound"
    launch_as "$FIRST" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$target"
    e2e_wait_window
    e2e_wait_until 20 "the menu, with disk audio into $target" e2e_menu_shown
    quit_from_menu "the game with disk audio into $target"
    e2e_check "SDL's disk audio was refused $target" grep -qF "Couldn't open $target" "$E2E_ERR"
    e2e_check "disk audio wrote nothing into the table" cmp -s "$TABLE" "$E2E_TMP/table.before-sound"
    check_shared_files "after disk audio into $target"
done

# --- a library slipped into the game ------------------------------------------
# On sdl12-compat, SDL2 loads the library a player names in SDL_DYNAMIC_API
# from sdl12-compat's constructor, before the game's main. A copy of the
# installed program made to load sdl12-compat (glibc follows an absolute
# library path even in a setgid program), setgid games as the install makes
# it, with its own link to the installed data, is started with such a
# library: by the time it runs, the game must hold neither the group nor a
# way back to it.
SDL12_COMPAT_DIR=/usr/lib/$(gcc -print-multiarch)/sdl12-compat
[[ -e $SDL12_COMPAT_DIR/libSDL-1.2.so.0 ]] || e2e_fail "no sdl12-compat in $SDL12_COMPAT_DIR (libsdl1.2-compat)"
COMPAT_DIR=$E2E_TMP/compat
INJECTED=$E2E_TMP/injected
mkdir -p "$COMPAT_DIR" "$INJECTED/report"
cp "$PROGRAM_DIR/quarvex" "$COMPAT_DIR/quarvex"
ln -s "$PREFIX/share/games/quarvex" "$COMPAT_DIR/data"
patchelf --set-rpath "$SDL12_COMPAT_DIR" "$COMPAT_DIR/quarvex" || e2e_fail "patchelf on a copy of the program"
chown "root:$GAME_GROUP" "$COMPAT_DIR/quarvex"
chmod 2755 "$COMPAT_DIR/quarvex"
build_injected_library "$INJECTED/library.so" 2>"$INJECTED/gcc.log" ||
    e2e_fail "cannot build the library to slip in: $(cat "$INJECTED/gcc.log")"
chown "$FIRST" "$INJECTED/report"
cp "$TABLE" "$E2E_TMP/table.before-injection"
PROGRAM=$COMPAT_DIR/quarvex launch_as "$FIRST" SDL_DYNAMIC_API="$INJECTED/library.so" \
    INJECTED_REPORT="$INJECTED/report/attempts" INJECTED_TABLE="$TABLE" INJECTED_GID="$GAME_GID"
E2E_SDL=compat e2e_wait_window
e2e_wait_until 20 "the menu of the copy on sdl12-compat" e2e_menu_shown
check_group_dropped "$FIRST" "on sdl12-compat, a library slipped in"
quit_from_menu "the copy on sdl12-compat"
e2e_check "the library slipped in ran in the game as the player: $(head -n 1 "$INJECTED/report/attempts" 2>/dev/null)" \
    grep -qx "ran as uid ${FIRST%:*} gids .*" "$INJECTED/report/attempts"
e2e_check "in it, setegid($GAME_GID) was refused: $(grep '^setegid' "$INJECTED/report/attempts")" \
    grep -qx "setegid EPERM" "$INJECTED/report/attempts"
e2e_check "in it, opening the table for writing was refused: $(grep '^open' "$INJECTED/report/attempts")" \
    grep -qx "open EACCES" "$INJECTED/report/attempts"
e2e_check "the library changed nothing in the table" cmp -s "$TABLE" "$E2E_TMP/table.before-injection"
check_shared_files "after a library slipped in"
# A setgid copy that loads what it is told has no place in a scratch
# directory kept for a look.
rm -f "$COMPAT_DIR/quarvex"

# Nobody at the controls: the aliens win. GAME OVER stands on the bare
# background, the HUD gone, the high-score message comes below it, then the
# menu: those seconds are recorded and looked at once the menu is back. A
# level splash stands alone on the background too, but its text is narrower.
game_over_shown() { # image
    local x y w h
    e2e_text_at "$1" 380x90+160+170 "$E2E_WHITE" 205 200 1500 || return 1
    read -r x y w h <<<"$E2E_BOX"
    ((w >= 240)) || return 1
    e2e_diff_count "$1" "$E2E_BACKGROUND_REF" 2% 640x30+0+0
    ((E2E_N <= 5))
}
high_score_message_in() { # image
    e2e_colour_excess "$1" 280x24+195+300 "$E2E_WHITE"
    ((E2E_N >= 100))
}

# The table screen, kept as table-<name>.ppm.
show_table() { # name
    e2e_key h
    e2e_wait_until 10 "the table ($1)" e2e_table_shown
    cp "$E2E_TMP/shots/table.ppm" "$E2E_TMP/shots/table-$1.ppm"
    e2e_key Escape
    e2e_wait_until 10 "back to the menu" e2e_menu_shown
}

# The menu, once play has ended: GAME OVER, the save and the message take
# seconds, however the save went. A game stuck in its save (on a lock held
# for ever) would stay on GAME OVER: play gone, the HUD with it, for longer
# than the allowance.
PLAY_ENDED_MS=0
menu_after_play() { # seconds allowed once the HUD has gone
    e2e_menu_shown && return 0
    e2e_colour_excess "$E2E_TMP/shots/poll.ppm" 150x22+0+0 "$E2E_WHITE"
    e2e_now_ms
    if ((E2E_N >= 40)); then
        PLAY_ENDED_MS=0
        return 1
    fi
    ((PLAY_ENDED_MS > 0)) || PLAY_ENDED_MS=$E2E_NOW_MS
    ((E2E_NOW_MS - PLAY_ENDED_MS <= $1 * 1000)) ||
        e2e_fail "play ended more than $1 s ago and the game has not come back to the menu: it hangs"
    return 1
}

# One idle game to GAME OVER and the high-score message.
play_idle_game() { # uid:gid
    local player=$1
    e2e_start_play
    check_group_dropped "$player" "in play"
    e2e_record_start
    PLAY_ENDED_MS=0
    E2E_POLL_GAP=0.5 e2e_wait_until 240 "the aliens win and the game returns to the menu" menu_after_play 20
    e2e_record_stop
    local recorded=$E2E_TMP/shots/recorded.ppm game_over_frames=0 message_frames=0 i
    for ((i = ${#E2E_FRAMES[@]} - 1; i >= 0; i--)); do
        e2e_recorded_frame "${E2E_FRAMES[i]}" "$recorded"
        if game_over_shown "$recorded"; then
            game_over_frames=$((game_over_frames + 1))
            if high_score_message_in "$recorded"; then message_frames=$((message_frames + 1)); fi
        elif ((game_over_frames > 0)); then
            break
        fi
    done
    e2e_check "\"GAME OVER\" on the background, the HUD gone ($game_over_frames screenshots)" \
        test "$game_over_frames" -gt 0
    e2e_check "\"You have achieved a high score!\" below it ($message_frames screenshots)" \
        test "$message_frames" -gt 0
    check_group_dropped "$player" "after the save"
}

# Only removed aliens score, 100 each; rows past the scored ones are as seeded.
SCORE_LINE='^arcade (0|[1-9][0-9]*00)$'
check_table_rows() { # rows scored
    local lines i
    mapfile -t lines <"$TABLE"
    e2e_log "shared table: ${lines[*]}"
    e2e_check "the shared table holds ten lines" test "${#lines[@]}" -eq 10
    for ((i = 0; i < 10; i++)); do
        if ((i < $1)); then
            e2e_check "line $((i + 1)) holds a score reached (${lines[i]})" eval '[[ "${lines[i]}" =~ $SCORE_LINE ]]'
        else
            e2e_check "line $((i + 1)) is as it was" test "${lines[i]}" = "arcade -1"
        fi
    done
}

# What the game says of each save that left the table as it was.
SAVE_REFUSED="Error loading high score file"
check_saves_refused() { # count what
    local said
    said=$(grep -cF "$SAVE_REFUSED" "$E2E_ERR")
    e2e_check "$2: $1 save(s) said to have failed ($said)" test "$said" -eq "$1"
}

# The lock held for ever, as by a player's game stopped in its save: root
# holds it here, the game only ever waits a moment.
lock_taken() {
    local status=0
    flock -n -E 75 "$LOCK" true || status=$?
    ((status == 75))
}
hold_lock() {
    (flock -x 9 && : >"$E2E_TMP/lock.held" && exec sleep infinity) 9<"$LOCK" &
    LOCK_HOLDER=$!
    e2e_wait_until 10 "root holds the lock" test -e "$E2E_TMP/lock.held"
    e2e_check "the lock cannot be taken meanwhile" lock_taken
}
release_lock() {
    e2e_check "root still holds the lock" lock_taken
    kill "$LOCK_HOLDER"
    wait "$LOCK_HOLDER" 2>/dev/null
    LOCK_HOLDER=""
    e2e_check "the lock is free again" flock -n "$LOCK" true
}

# Parts of the table screen: row 1, rows 2 to 10, rows 1 and 2, rows 3 to 10.
FIRST_ROW=640x40+0+45
OTHER_ROWS=640x395+0+85
FIRST_TWO_ROWS=640x80+0+45
LATER_ROWS=640x355+0+125

# A file-size limit, which a setgid program inherits from whoever starts it,
# of half the table: a save could write only part of it. On a table as an
# editor might leave it, tabs for spaces, every save writes other bytes. With
# the hard limit that low, the save at the end gives up and leaves the table
# whole, and the game ends as it should.
sed 's/ /\t/' "$E2E_TMP/table.seeded" >"$E2E_TMP/table.tabbed"
cat "$E2E_TMP/table.tabbed" >"$TABLE"
HALF_TABLE=$(($(stat -c %s "$TABLE") / 2))
FSIZE_LIMIT=$HALF_TABLE:$HALF_TABLE launch_as "$SECOND"
e2e_wait_window
e2e_wait_until 20 "the menu, the file-size limit at $HALF_TABLE bytes" e2e_menu_shown
check_file_size_limit "$HALF_TABLE:$HALF_TABLE"
quit_from_menu "the game under a hard file-size limit"
e2e_check "the save under the hard limit left the table as it was, whole" cmp -s "$TABLE" "$E2E_TMP/table.tabbed"
check_saves_refused 1 "a hard file-size limit"
check_shared_files "after a save under a file-size limit"
cat "$E2E_TMP/table.seeded" >"$TABLE"

# The first player scores, while the lock is held: the save gives up, and
# the game goes back to the menu with its score kept for the next save. The
# lock free again, that save (Q at the menu) enters it, under a file-size
# limit of half the table on the soft side only, which the game lifts for
# the save.
HALF_TABLE=$(($(stat -c %s "$TABLE") / 2))
FSIZE_LIMIT=$HALF_TABLE:unlimited launch_as "$FIRST"
e2e_wait_window
e2e_wait_until 20 "the menu" e2e_menu_shown
check_group_dropped "$FIRST" "at the menu"
check_file_size_limit "$HALF_TABLE:unlimited"
show_table first-before
cp "$TABLE" "$E2E_TMP/table.before-locked"
hold_lock
play_idle_game "$FIRST"
e2e_check "the save with the lock held left the table as it was" cmp -s "$TABLE" "$E2E_TMP/table.before-locked"
release_lock
quit_from_menu "the first player's game, its score kept"
check_saves_refused 1 "the lock held, then free"
check_table_rows 1
e2e_check "the save wrote past the soft limit ($(stat -c %s "$TABLE") bytes, the limit $HALF_TABLE)" \
    test "$(stat -c %s "$TABLE")" -gt "$HALF_TABLE"
check_players_locked_out "after the first player's save"

# The second player sees that score, and scores too.
launch_as "$SECOND"
e2e_wait_window
e2e_wait_until 20 "the second player's menu" e2e_menu_shown
check_group_dropped "$SECOND" "at the menu"
e2e_check "the second player's start read the shared table without complaint" test ! -s "$E2E_ERR"
show_table second-before
e2e_diff_count "$E2E_TMP/shots/table-first-before.ppm" "$E2E_TMP/shots/table-second-before.ppm" 2% "$FIRST_ROW"
e2e_check "the second player sees the first one's score in the first row ($E2E_N pixels changed)" test "$E2E_N" -gt 0
e2e_diff_count "$E2E_TMP/shots/table-first-before.ppm" "$E2E_TMP/shots/table-second-before.ppm" 2% "$OTHER_ROWS"
e2e_check "the other rows are as they were ($E2E_N pixels changed)" test "$E2E_N" -eq 0
play_idle_game "$SECOND"
check_table_rows 2
check_players_locked_out "after the second player's save"
quit_from_menu "the second player's game"
check_saves_refused 0 "the second player's game"

# The first player, back, sees the second one's score beside their own.
launch_as "$FIRST"
e2e_wait_window
e2e_wait_until 20 "the first player's menu again" e2e_menu_shown
e2e_check "the first player's next start read the shared table without complaint" test ! -s "$E2E_ERR"
show_table first-after
e2e_diff_count "$E2E_TMP/shots/table-second-before.ppm" "$E2E_TMP/shots/table-first-after.ppm" 2% "$FIRST_TWO_ROWS"
e2e_check "the first player sees the second one's score in the first two rows ($E2E_N pixels changed)" \
    test "$E2E_N" -gt 0
e2e_diff_count "$E2E_TMP/shots/table-second-before.ppm" "$E2E_TMP/shots/table-first-after.ppm" 2% "$LATER_ROWS"
e2e_check "rows 3 to 10 are as they were ($E2E_N pixels changed)" test "$E2E_N" -eq 0
quit_from_menu "the first player's next game"
check_players_locked_out "at the end"

e2e_check "nothing under the prefix was written while playing: $(find "$PREFIX" -newer "$E2E_TMP/installed.stamp" | head -3)" \
    test -z "$(find "$PREFIX" -newer "$E2E_TMP/installed.stamp")"

e2e_pass
