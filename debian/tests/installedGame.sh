# Shared by the package's tests: the installed game, started by an ordinary
# user in a fresh Xvfb and watched with the end-to-end helpers. Sourced from
# the top of the source tree, where autopkgtest runs the tests.
source tests/e2e/lib.sh

PLAYER=nobody
GAME_GROUP=games
GAME=/usr/games/quarvex
SHARED_DIR=/var/games/quarvex
TABLE=$SHARED_DIR/quarvex.scores
LOCK=$TABLE.lock
E2E_DATA=/usr/share/games/quarvex

[[ $(id -u) == 0 ]] || { echo "needs root, to play as $PLAYER" >&2; exit 2; }
for tool in setpriv flock Xvfb xdotool xwininfo compare g++ pkg-config "$E2E_CONVERT"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
PLAYER_UID=$(id -u "$PLAYER") || exit 2
PLAYER_GID=$(id -g "$PLAYER")
GAME_GID=$(getent group "$GAME_GROUP" | cut -d: -f3)
[[ -n "$GAME_GID" ]] || { echo "no group $GAME_GROUP" >&2; exit 2; }

e2e_now_ms
E2E_START_MS=$E2E_NOW_MS
E2E_TMP=$(mktemp -d "${AUTOPKGTEST_TMP:-${TMPDIR:-/tmp}}/quarvex-installed.XXXXXX")
mkdir -p "$E2E_TMP/shots"
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

# The helpers' screenshots come from a small program of the source tree.
E2E_SCREEN_PROBE=$E2E_TMP/screen_probe
g++ -O2 -o "$E2E_SCREEN_PROBE" tests/e2e/screenProbe.cpp $(pkg-config --cflags --libs x11) ||
    { echo "cannot build screen_probe" >&2; exit 2; }

as_player() { setpriv --reuid="$PLAYER" --regid="$PLAYER_GID" --clear-groups "$@"; }
mode_owner() { stat -c '%a %U %G' "$1"; }

# A new user's login: none of root's environment, no group but the player's
# own. No libfaketime: the loader preloads nothing into a setgid program.
# Arguments are settings added to the environment; PROGRAM, when set, is
# started instead of the installed game.
# FSIZE_LIMIT=soft:hard starts it under that file-size limit, as a player
# may; its output then goes through pipes, which the limit does not cut.
launch_as_player() { # [settings...]
    e2e_new_run
    (
        cd / || exit
        if [[ -n ${FSIZE_LIMIT:-} ]]; then
            exec > >(cat >"$E2E_OUT") 2> >(cat >"$E2E_ERR")
        else
            exec >"$E2E_OUT" 2>"$E2E_ERR"
        fi
        exec ${FSIZE_LIMIT:+prlimit "--fsize=$FSIZE_LIMIT"} setpriv --reuid="$PLAYER" --regid="$PLAYER_GID" \
            --clear-groups env -i DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy PATH=/usr/games:/usr/bin:/bin "$@" \
            "${PROGRAM:-quarvex}"
    ) &
    E2E_GAME_PID=$!
}

# Real, effective, saved and file-system ids of the running game as the
# kernel has them: the player's in all four, games in none (the game gives
# the group up for good once its table is open), and no other group.
check_group_given_up() { # when
    local uids gids groups
    uids=$(awk '/^Uid:/ { print $2, $3, $4, $5 }' "/proc/$E2E_GAME_PID/status")
    gids=$(awk '/^Gid:/ { print $2, $3, $4, $5 }' "/proc/$E2E_GAME_PID/status")
    groups=$(awk '/^Groups:/ { $1 = ""; print }' "/proc/$E2E_GAME_PID/status" | tr -d ' ')
    e2e_check "$1: the game runs as $PLAYER alone (uids $uids, groups '$groups')" \
        test "$uids/$groups" = "$PLAYER_UID $PLAYER_UID $PLAYER_UID $PLAYER_UID/"
    e2e_check "$1: games given up (real effective saved fs gid: $gids)" \
        test "$gids" = "$PLAYER_GID $PLAYER_GID $PLAYER_GID $PLAYER_GID"
}

# A command the player runs must fail for the reason given, in its own words
# (the C locale's): failing for any other would say nothing of the files.
check_refused() { # what reason command...
    local what=$1 reason=$2 said status=0
    shift 2
    said=$(as_player env LC_ALL=C "$@" 2>&1) || status=$?
    ((status != 0)) || e2e_fail "$what: it was done"
    [[ $said == *"$reason"* ]] || e2e_fail "$what: not refused with \"$reason\" but: $said"
    e2e_log "ok: $what ($reason)"
}

check_player_locked_out() {
    cp "$TABLE" "$E2E_TMP/table.before-attempts"
    check_refused "on its own $PLAYER cannot make a file in $SHARED_DIR" "Permission denied" \
        touch "$SHARED_DIR/intruder"
    check_refused "on its own $PLAYER cannot write the table" "Permission denied" \
        sh -c 'echo cheat 999999 >>"$0"' "$TABLE"
    check_refused "on its own $PLAYER cannot change the table's mode" "Operation not permitted" chmod 000 "$TABLE"
    check_refused "on its own $PLAYER cannot open the lock to hold it" "Permission denied" flock -n "$LOCK" true
    e2e_check "the table is as it was" cmp -s "$TABLE" "$E2E_TMP/table.before-attempts"
    e2e_check "nothing was made beside it" test ! -e "$SHARED_DIR/intruder"
}

# The files of the package's score table, as its postinst leaves them.
check_shared_files() { # when
    e2e_check "$1: $SHARED_DIR is root:games 0755 ($(mode_owner "$SHARED_DIR"))" \
        test "$(mode_owner "$SHARED_DIR")" = "755 root $GAME_GROUP"
    e2e_check "$1: the table is root:games 0664 ($(mode_owner "$TABLE"))" \
        test "$(mode_owner "$TABLE")" = "664 root $GAME_GROUP"
    e2e_check "$1: the lock file is root:games 0660 ($(mode_owner "$LOCK"))" \
        test "$(mode_owner "$LOCK")" = "660 root $GAME_GROUP"
    e2e_check "$1: $SHARED_DIR holds the table and its lock file only ($(ls -A "$SHARED_DIR" | tr '\n' ' '))" \
        test "$(ls -A "$SHARED_DIR" | tr '\n' ' ')" = "quarvex.scores quarvex.scores.lock "
}
