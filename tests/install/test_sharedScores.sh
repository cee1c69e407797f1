#!/usr/bin/env bash
# Installed system-wide, the game keeps one score table for all players: it
# runs setgid games and holds that group only while it reads or saves the
# table. This installs the build into a scratch /usr and /var with that
# layout, plays as the ordinary user nobody until a score enters the shared
# table, starts again and finds it there, and checks that the group gives
# nobody no other way to write. The layouts of a one-player install and of
# a packager's install without root are checked on the way.
# Argument: the build directory. Needs root; skipped (status 77) otherwise.
source "$(dirname "$0")/../e2e/lib.sh"

SKIP_STATUS=77
BUILD=${1:-}
[[ -f "$BUILD/cmake_install.cmake" ]] || { echo "usage: $0 <build directory>" >&2; exit 2; }
skip() {
    echo "SKIP: $*"
    exit "$SKIP_STATUS"
}
[[ $(id -u) == 0 ]] || skip "installing a setgid games game and playing as another user need root"

PLAYER=nobody
GAME_GROUP=games
getent passwd "$PLAYER" >/dev/null || skip "no user $PLAYER"
getent group "$GAME_GROUP" >/dev/null || skip "no group $GAME_GROUP"
PLAYER_GID=$(id -g "$PLAYER")
GAME_GID=$(getent group "$GAME_GROUP" | cut -d: -f3)
FONT=/usr/share/fonts/truetype/ttf-bitstream-vera/VeraBI.ttf
for tool in setpriv findmnt cmake Xvfb xdotool import xwd compare "$E2E_CONVERT"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done

as_player() { setpriv --reuid="$PLAYER" --regid="$PLAYER_GID" --clear-groups "$@"; }

# The scratch tree goes where the player can reach it, on a filesystem that
# honours setgid (/tmp may be mounted nosuid, a build under /root is closed).
SCRATCH_BASE=""
for base in "$BUILD" /var/tmp /tmp; do
    as_player test -x "$base" 2>/dev/null || continue
    findmnt -n -o OPTIONS -T "$base" | tr ',' '\n' | grep -qx nosuid && continue
    SCRATCH_BASE=$base
    break
done
[[ -n "$SCRATCH_BASE" ]] ||
    skip "no directory that $PLAYER can reach on a filesystem that honours setgid ($BUILD, /var/tmp, /tmp)"

E2E_START_MS=$(e2e_now_ms)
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
cleanup() {
    local status=$?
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
# It runs as the player, who must be able to read the build tree.
check_install_without_root() {
    PACKAGE_ROOT=$E2E_TMP/package
    mkdir -p "$PACKAGE_ROOT"
    # The user may write the install's own output: its tree and the manifest.
    : >"$MANIFEST"
    chown "$PLAYER:$PLAYER_GID" "$PACKAGE_ROOT" "$MANIFEST"
    as_player env DESTDIR="$PACKAGE_ROOT" cmake -DCMAKE_INSTALL_PREFIX=/usr -DQUARVEX_SHARED_SCORES=AUTO \
        -P "$BUILD/cmake_install.cmake" >"$E2E_TMP/install-package.log" 2>&1 ||
        e2e_fail "install without root: $(tail -5 "$E2E_TMP/install-package.log")"
    e2e_check "without root the install says the packager must set the group" \
        grep -q "packager must give /var/games/quarvex and /usr/lib/games/quarvex/quarvex" "$E2E_TMP/install-package.log"
    e2e_check "without root the program is still setgid" \
        test "$(stat -c %a "$PACKAGE_ROOT/usr/lib/games/quarvex/quarvex")" = 2755
    e2e_check "without root the table's directory is still 2775" \
        test "$(stat -c %a "$PACKAGE_ROOT/var/games/quarvex")" = 2775
    e2e_check "the packaged link points at the system's table" \
        test "$(readlink "$PACKAGE_ROOT/usr/lib/games/quarvex/quarvex.scores")" = /var/games/quarvex/quarvex.scores
    # Within /usr the font link is relative, as Debian wants it, and still lands on the font.
    e2e_check "the packaged font link is relative" \
        test "$(readlink "$PACKAGE_ROOT/usr/share/games/quarvex/VeraBI.ttf")" = ../../fonts/truetype/ttf-bitstream-vera/VeraBI.ttf
    e2e_check "the packaged font link leads to the font" \
        test "$(realpath -m "$PACKAGE_ROOT/usr/share/games/quarvex/$(readlink "$PACKAGE_ROOT/usr/share/games/quarvex/VeraBI.ttf")")" = "$PACKAGE_ROOT$FONT"
    restore_manifest
}
if as_player test -r "$BUILD/cmake_install.cmake" 2>/dev/null; then
    check_install_without_root
else
    e2e_log "not checked: an install without root ($PLAYER cannot read $BUILD)"
fi

# --- the system-wide install, into a scratch /usr and /var --------------------
PREFIX=$E2E_TMP/usr
VAR=$E2E_TMP/var
SHARED_DIR=$VAR/games/quarvex
TABLE=$SHARED_DIR/quarvex.scores
PROGRAM_DIR=$PREFIX/lib/games/quarvex
install_into "$E2E_TMP/install.log" "$PREFIX" -DCMAKE_INSTALL_LOCALSTATEDIR="$VAR" -DQUARVEX_SHARED_SCORES=ON ||
    e2e_fail "install into $PREFIX: $(tail -5 "$E2E_TMP/install.log")"
restore_manifest

e2e_check "the program is setgid games ($(mode_owner "$PROGRAM_DIR/quarvex"))" \
    test "$(mode_owner "$PROGRAM_DIR/quarvex")" = "2755 root $GAME_GROUP"
e2e_check "the table's directory is root:games 2775 ($(mode_owner "$SHARED_DIR"))" \
    test "$(mode_owner "$SHARED_DIR")" = "2775 root $GAME_GROUP"
e2e_check "the install made the directory only, no table" test -z "$(ls -A "$SHARED_DIR")"
e2e_check "games/quarvex links to the program" \
    test "$(readlink "$PREFIX/games/quarvex")" = ../lib/games/quarvex/quarvex
e2e_check "data beside the program links to share/games/quarvex" \
    test "$(readlink "$PROGRAM_DIR/data")" = ../../../share/games/quarvex
e2e_check "the font is the font package's file" \
    test "$(readlink "$PREFIX/share/games/quarvex/VeraBI.ttf")" = "$FONT"
e2e_check "the table beside the program links to the shared one" \
    test "$(readlink "$PROGRAM_DIR/quarvex.scores")" = "$TABLE"
e2e_check "the player reaches the installed data" as_player test -r "$PREFIX/share/games/quarvex/mainmenu.png"

# Ten scores any game beats, under one name, so that afterwards only the
# first row of the table has changed.
for i in $(seq 10); do echo "arcade -1"; done >"$TABLE"
chown "root:$GAME_GROUP" "$TABLE"
chmod 0664 "$TABLE"
touch "$E2E_TMP/installed.stamp"

# --- the player plays ----------------------------------------------------------
E2E_DATA=$PREFIX/share/games/quarvex
e2e_make_references
e2e_start_xvfb

# No libfaketime: the loader does not preload it into a setgid program.
launch_as_player() {
    e2e_new_run
    (
        cd "$E2E_TMP/cwd" &&
            exec setpriv --reuid="$PLAYER" --regid="$PLAYER_GID" --clear-groups \
                env -i DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy PATH=/usr/bin:/bin \
                "$PREFIX/games/quarvex" >"$E2E_OUT" 2>"$E2E_ERR"
    ) &
    E2E_GAME_PID=$!
}

# Real, effective and saved group of the running game, as the kernel has them.
check_group_dropped() { # when
    local gids
    gids=$(awk '/^Gid:/ { print $2, $3, $4 }' "/proc/$E2E_GAME_PID/status")
    e2e_check "$1: the game's group ids are $PLAYER's with games held back (real effective saved: $gids)" \
        test "$gids" = "$PLAYER_GID $PLAYER_GID $GAME_GID"
}

launch_as_player
e2e_wait_window
e2e_wait_until 20 "the menu" e2e_menu_shown
check_group_dropped "at the menu"
e2e_check "the first start read the shared table without complaint" test ! -s "$E2E_ERR"
e2e_check "on its own the player cannot make a file in the shared directory" \
    eval '! as_player touch "$SHARED_DIR/intruder" 2>/dev/null'
e2e_check "on its own the player cannot write the table" \
    eval '! as_player sh -c "echo cheat -1 >>\"\$0\"" "$TABLE" 2>/dev/null'

e2e_key h
e2e_wait_until 10 "the table before the game" e2e_table_shown
cp "$E2E_TMP/shots/table.ppm" "$E2E_TMP/shots/table-before.ppm"
e2e_key Escape
e2e_wait_until 10 "back to the menu" e2e_menu_shown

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
e2e_start_play
check_group_dropped "in play"
e2e_record_start
e2e_wait_until 240 "the aliens win and the game returns to the menu" e2e_menu_shown
e2e_record_stop
recorded=$E2E_TMP/shots/recorded.ppm
game_over_frames=0
message_frames=0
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
check_group_dropped "after the save"

mapfile -t lines <"$TABLE"
e2e_log "shared table: ${lines[*]}"
e2e_check "the shared table holds ten lines" test "${#lines[@]}" -eq 10
# Only removed aliens score, 100 each.
e2e_check "its first line is the score reached (${lines[0]})" eval '[[ "${lines[0]}" =~ ^arcade\ (0|[1-9][0-9]*00)$ ]]'
for i in $(seq 1 9); do
    e2e_check "line $((i + 1)) is as it was" test "${lines[i]}" = "arcade -1"
done
e2e_check "the table is still the game group's and writable by it ($(mode_owner "$TABLE"))" \
    eval '[[ "$(mode_owner "$TABLE")" == "664 "*" $GAME_GROUP" ]]'
e2e_check "the save left only the table and its lock file ($(ls -A "$SHARED_DIR" | tr '\n' ' '))" \
    test "$(ls -A "$SHARED_DIR" | tr '\n' ' ')" = "quarvex.scores quarvex.scores.lock "

e2e_key q
e2e_wait_exit 20
e2e_check "Q ends the game with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0

# --- the next start shows the score --------------------------------------------
launch_as_player
e2e_wait_window
e2e_wait_until 20 "the menu of the next start" e2e_menu_shown
e2e_check "the next start read the shared table without complaint" test ! -s "$E2E_ERR"
e2e_key h
e2e_wait_until 10 "the table of the next start" e2e_table_shown
e2e_diff_count "$E2E_TMP/shots/table-before.ppm" "$E2E_TMP/shots/table.ppm" 2% 640x40+0+45
e2e_check "the first row shows the new score ($E2E_N pixels changed)" test "$E2E_N" -gt 0
e2e_diff_count "$E2E_TMP/shots/table-before.ppm" "$E2E_TMP/shots/table.ppm" 2% 640x395+0+85
e2e_check "the other rows are as they were ($E2E_N pixels changed)" test "$E2E_N" -eq 0
e2e_key Escape
e2e_wait_until 10 "back to the menu" e2e_menu_shown
e2e_key q
e2e_wait_exit 20
e2e_check "Q ends the next start with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0

e2e_check "nothing under the prefix was written while playing: $(find "$PREFIX" -newer "$E2E_TMP/installed.stamp" | head -3)" \
    test -z "$(find "$PREFIX" -newer "$E2E_TMP/installed.stamp")"

e2e_pass
