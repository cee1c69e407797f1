# Shared helpers of the end-to-end tests, sourced by every tests/e2e/test_*.sh.
#
# Each test gets its own copy of the game (binary and data directory) in a
# scratch directory, so the score file the game writes beside itself is the
# test's own, and its own Xvfb on a free display, so tests can run in
# parallel. The game is driven with real XTEST key events and checked with
# real screenshots, taken and measured by screen_probe (its path in
# E2E_SCREEN_PROBE). Everything started here is stopped by the exit trap; the
# scratch directory is removed after a pass unless E2E_KEEP is set.

set -u -o pipefail

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

E2E_FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
# A fixed clock makes srand(time(NULL)) repeat, and with it the level table
# and every placement. It stands still, so the game reads the same second
# however long its start takes on a loaded machine; the monotonic clock, which
# the frame timing reads, is left to run.
E2E_FAKETIME="2026-01-01 00:00:00"
E2E_FAKETIME_ENV=(LD_PRELOAD="$E2E_FAKETIME_LIB" FAKETIME="$E2E_FAKETIME" FAKETIME_DONT_FAKE_MONOTONIC=1)

# The X screen is larger than the game, so full screen is told apart from the
# window: SDL centres its 640x480 picture in a black full-screen window.
E2E_ROOT_W=800
E2E_ROOT_H=600
E2E_FULLSCREEN_X=$(((E2E_ROOT_W - 640) / 2))
E2E_FULLSCREEN_Y=$(((E2E_ROOT_H - 480) / 2))

# The game's own colours.
E2E_WHITE='rgb(255,255,255)'
E2E_CYAN='rgb(0,255,255)'
E2E_ROW='rgb(255,100,100)'

# ImageMagick's own convert, whatever else is first on the PATH.
if [[ -x /usr/bin/convert ]]; then E2E_CONVERT=/usr/bin/convert; else E2E_CONVERT=convert; fi

E2E_TMP=""
E2E_GAME_DIR=""
E2E_BIN=""
E2E_DATA=""
E2E_SCORES=""
E2E_RUN_DIR=""
E2E_XVFB_PID=""
E2E_GAME_PID=""
E2E_GAME_STATUS=""
E2E_WID=""
E2E_OUT=""
E2E_ERR=""
E2E_PASSED=0
E2E_START_MS=0
E2E_RUNS=0

# Polls are many, and each process started costs more than the look: the
# clock and the waits below start none.

# Milliseconds on the wall clock, in E2E_NOW_MS.
E2E_NOW_MS=0
e2e_now_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    E2E_NOW_MS=$((t / 1000))
}

# Waits on a pipe nobody writes to, opened both ways so that it never ends.
E2E_NEVER_FD=""
e2e_sleep() { # seconds
    if [[ -z "$E2E_NEVER_FD" ]]; then
        mkfifo "$E2E_TMP/never" && exec {E2E_NEVER_FD}<>"$E2E_TMP/never" || e2e_fail "cannot make $E2E_TMP/never"
    fi
    read -r -t "$1" -u "$E2E_NEVER_FD" || true
}

e2e_log() {
    e2e_now_ms
    printf '[%6.1fs] %s\n' "$((E2E_NOW_MS - E2E_START_MS))e-3" "$*"
}

# Stops the test with a message; the exit trap stops the processes and keeps
# the scratch directory (screenshots, game output) for a look.
e2e_fail() {
    echo "FAIL: $*" >&2
    if [[ -n "$E2E_ERR" && -s "$E2E_ERR" ]]; then
        echo "--- game error stream ($E2E_ERR):" >&2
        tail -n 20 "$E2E_ERR" >&2
    fi
    exit 1
}

e2e_check() { # description command...
    local what=$1
    shift
    "$@" || e2e_fail "$what"
    e2e_log "ok: $what"
}

e2e_cleanup() {
    local status=$?
    if [[ -n "$E2E_RECORDER_PID" ]]; then
        touch "$E2E_RECORDING/stop"
        wait "$E2E_RECORDER_PID" 2>/dev/null
    fi
    if [[ -n "$E2E_GAME_PID" ]] && kill -0 "$E2E_GAME_PID" 2>/dev/null; then
        kill "$E2E_GAME_PID" 2>/dev/null
        local i
        for i in $(seq 20); do kill -0 "$E2E_GAME_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$E2E_GAME_PID" 2>/dev/null
        wait "$E2E_GAME_PID" 2>/dev/null
    fi
    if [[ -n "$E2E_PROBE_PID" ]]; then
        kill "$E2E_PROBE_PID" 2>/dev/null
        wait "$E2E_PROBE_PID" 2>/dev/null
    fi
    if [[ -n "$E2E_WM_PID" ]]; then
        kill "$E2E_WM_PID" 2>/dev/null
        wait "$E2E_WM_PID" 2>/dev/null
    fi
    if [[ -n "$E2E_XVFB_PID" ]] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    if [[ -n "$E2E_TMP" && -d "$E2E_TMP" ]]; then
        if [[ $E2E_PASSED -eq 1 && -z "${E2E_KEEP:-}" ]]; then
            rm -rf "$E2E_TMP"
        else
            echo "scratch directory kept: $E2E_TMP" >&2
        fi
    fi
    exit "$status"
}

# Sets up the test: a scratch directory, a copy of the game and an X server.
# Argument: the path of the built quarvex binary.
e2e_begin() {
    local built=${1:-}
    e2e_now_ms
    E2E_START_MS=$E2E_NOW_MS
    [[ -n "$built" && -x "$built" ]] || { echo "usage: $0 <path to quarvex>" >&2; exit 2; }
    local tool
    for tool in Xvfb xdotool xwininfo compare perl "$E2E_CONVERT"; do
        command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
    done
    [[ -x "${E2E_SCREEN_PROBE:-}" ]] || { echo "E2E_SCREEN_PROBE names no screen_probe program" >&2; exit 2; }
    [[ -r "$E2E_FAKETIME_LIB" ]] || { echo "missing $E2E_FAKETIME_LIB (libfaketime)" >&2; exit 2; }

    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quarvex-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM

    E2E_GAME_DIR=$E2E_TMP/game
    mkdir -p "$E2E_GAME_DIR" "$E2E_TMP/cwd" "$E2E_TMP/shots"
    cp "$built" "$E2E_GAME_DIR/quarvex"
    cp -r "$(dirname "$built")/data" "$E2E_GAME_DIR/data" || e2e_fail "no data directory beside $built"
    E2E_BIN=$E2E_GAME_DIR/quarvex
    E2E_DATA=$E2E_GAME_DIR/data
    E2E_SCORES=$E2E_GAME_DIR/quarvex.scores
    # The game runs from elsewhere and must still find its data.
    E2E_RUN_DIR=$E2E_TMP/cwd

    e2e_make_references
    e2e_check_clock
    e2e_start_xvfb
}

# The fixed clock must show the same second in every run, before and after a
# while, yet the monotonic clock must run on: the game's frame timing reads it.
e2e_check_clock() {
    local seen
    seen=$(env "${E2E_FAKETIME_ENV[@]}" perl \
        -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC,sleep -e \
        'my ($t, $start) = (clock_gettime(CLOCK_MONOTONIC), time); sleep 0.1;
         printf "%d %d %d\n", $start, time, (clock_gettime(CLOCK_MONOTONIC) - $t) * 1000') ||
        e2e_fail "cannot read the clock under libfaketime"
    local start later elapsed
    read -r start later elapsed <<<"$seen"
    [[ "$start $later" == "1767225600 1767225600" ]] || e2e_fail "libfaketime does not fix the clock (got $start, then $later)"
    ((elapsed >= 50)) || e2e_fail "the monotonic clock stands still under libfaketime ($elapsed ms)"
}

e2e_start_xvfb() {
    local status=0
    start_xvfb "$E2E_ROOT_W" "$E2E_ROOT_H" "$E2E_TMP/display" "$E2E_TMP/xvfb.log" || status=$?
    # The exit trap stops it, whether it came up or not.
    E2E_XVFB_PID=$XVFB_PID
    ((status == 0)) || e2e_fail "$XVFB_ERROR"
    e2e_log "Xvfb on $DISPLAY"
    e2e_start_probe
    e2e_start_window_manager
}

# The screenshots are taken and measured by one screen_probe serving this
# shell, on the X server just started: a process and a connection for each
# look would cost ten times the look.
E2E_PROBE_PID=""
e2e_start_probe() {
    coproc E2E_PROBE { exec "$E2E_SCREEN_PROBE" serve 2>>"$E2E_TMP/probe.log"; }
}

# One command to the probe, its words as screen_probe takes them; its answer
# in E2E_PROBED. An error fails the test.
E2E_PROBED=""
e2e_probe() { # command arguments...
    [[ -n "${E2E_PROBE[1]:-}" ]] || e2e_fail "screen_probe has ended: $(tail -n 3 "$E2E_TMP/probe.log")"
    local IFS=$'\t'
    { printf '%s\n' "$*" >&"${E2E_PROBE[1]}" && IFS= read -r E2E_PROBED <&"${E2E_PROBE[0]}"; } 2>/dev/null ||
        e2e_fail "screen_probe has ended: $(tail -n 3 "$E2E_TMP/probe.log")"
    [[ $E2E_PROBED != error:* ]] || e2e_fail "screen_probe $1: ${E2E_PROBED#error: }"
}

# A window manager when the run asks for one (E2E_WINDOW_MANAGER=openbox):
# SDL2 makes a window full screen only through one.
E2E_WM_PID=""
e2e_start_window_manager() {
    [[ -n "${E2E_WINDOW_MANAGER:-}" ]] || return 0
    local tool
    for tool in "$E2E_WINDOW_MANAGER" xprop; do
        command -v "$tool" >/dev/null || e2e_fail "missing tool: $tool"
    done
    "$E2E_WINDOW_MANAGER" >"$E2E_TMP/wm.log" 2>&1 &
    E2E_WM_PID=$!
    e2e_wait_until 20 "$E2E_WINDOW_MANAGER manages the screen" e2e_window_manager_running
}

# A window manager of today names itself on the root window once it runs.
e2e_window_manager_running() {
    kill -0 "$E2E_WM_PID" 2>/dev/null || e2e_fail "$E2E_WINDOW_MANAGER ended: $(cat "$E2E_TMP/wm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# A new run of the game: its own output files, no status or window yet.
e2e_new_run() {
    E2E_RUNS=$((E2E_RUNS + 1))
    E2E_OUT=$E2E_TMP/stdout.$E2E_RUNS
    E2E_ERR=$E2E_TMP/stderr.$E2E_RUNS
    E2E_GAME_STATUS=""
    E2E_WID=""
}

# Starts the game in the background with a fixed clock. Extra arguments are
# environment settings for the SDL drivers, e.g. SDL_AUDIODRIVER=disk.
e2e_launch() {
    e2e_new_run
    (
        cd "$E2E_RUN_DIR" &&
            exec env SDL_AUDIODRIVER=dummy "$@" "${E2E_FAKETIME_ENV[@]}" \
                "$E2E_BIN" >"$E2E_OUT" 2>"$E2E_ERR"
    ) &
    E2E_GAME_PID=$!
}

e2e_game_running() { [[ -n "$E2E_GAME_PID" ]] && kill -0 "$E2E_GAME_PID" 2>/dev/null; }

# Waits for the game to end and sets E2E_GAME_STATUS.
e2e_wait_exit() { # timeout_s
    e2e_now_ms
    local deadline=$((E2E_NOW_MS + $1 * 1000))
    while e2e_game_running; do
        e2e_now_ms
        ((E2E_NOW_MS < deadline)) || e2e_fail "the game did not end within $1 s"
        e2e_sleep 0.05
    done
    wait "$E2E_GAME_PID"
    E2E_GAME_STATUS=$?
    E2E_GAME_PID=""
}

# Polls until the command succeeds; fails the test after the timeout or when
# the game has gone away meanwhile.
# Seconds between two looks; a long wait whose moment does not matter (the
# aliens winning) looks less often, each look being a few programs' work.
E2E_POLL_GAP=0.1
e2e_wait_until() { # timeout_s description command...
    local timeout=$1 what=$2
    shift 2
    e2e_now_ms
    local deadline=$((E2E_NOW_MS + timeout * 1000))
    while :; do
        "$@" && { e2e_log "ok: $what"; return 0; }
        if [[ -n "$E2E_GAME_PID" ]] && ! e2e_game_running; then
            e2e_fail "the game ended while waiting for: $what"
        fi
        e2e_now_ms
        ((E2E_NOW_MS < deadline)) || e2e_fail "timed out after ${timeout}s waiting for: $what"
        e2e_sleep "$E2E_POLL_GAP"
    done
}

e2e_find_window() {
    E2E_WID=$(xdotool search --onlyvisible --name '^Quarvex$' 2>/dev/null | head -n 1)
    [[ -n "$E2E_WID" ]] && e2e_window_origin
}

# Where the window's picture stands on the X screen: classic SDL 1.2 leaves
# a new window at the corner, sdl12-compat centres it, a window manager puts
# it where it likes.
E2E_WIN_X=0
E2E_WIN_Y=0
e2e_window_origin() {
    local info
    info=$(xwininfo -id "$E2E_WID" 2>/dev/null) || return 1
    E2E_WIN_X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    E2E_WIN_Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    [[ "$E2E_WIN_X" =~ ^-?[0-9]+$ && "$E2E_WIN_Y" =~ ^-?[0-9]+$ ]]
}

# Which SDL 1.2 the game runs on: sdl12-compat's file carries its own
# version, 1.2.50 and on, classic's is libSDL-1.2.so.0.11. A run meant for
# one (E2E_SDL=classic or compat) fails on the other. Classic SDL centres the
# 640x480 picture unscaled on a black full screen, SDL2 scales it to fill
# the screen (both are 4:3): E2E_FULLSCREEN is "x y w h" of the picture there.
E2E_LOADED_SDL=""
E2E_FULLSCREEN=()
e2e_loaded_sdl() {
    local maps
    maps=$(cat "/proc/$E2E_GAME_PID/maps") || e2e_fail "cannot read the game's memory map"
    if grep -q '/libSDL-1\.2\.so\.1\.2\.' <<<"$maps"; then E2E_LOADED_SDL=compat; else E2E_LOADED_SDL=classic; fi
    [[ -z "${E2E_SDL:-}" || "$E2E_SDL" == "$E2E_LOADED_SDL" ]] ||
        e2e_fail "the game runs on the $E2E_LOADED_SDL SDL 1.2, not on $E2E_SDL"
    if [[ $E2E_LOADED_SDL == compat ]]; then
        E2E_FULLSCREEN=(0 0 "$E2E_ROOT_W" "$E2E_ROOT_H")
    else
        E2E_FULLSCREEN=("$E2E_FULLSCREEN_X" "$E2E_FULLSCREEN_Y" 640 480)
    fi
    e2e_log "the game runs on the $E2E_LOADED_SDL SDL 1.2, its window at ($E2E_WIN_X,$E2E_WIN_Y)"
}

# Waits for the window captioned "Quarvex" and gives it the keyboard focus
# (without a window manager, nothing else does).
e2e_wait_window() {
    e2e_wait_until 20 'the window captioned "Quarvex"' e2e_find_window
    e2e_loaded_sdl
    e2e_focus
}

e2e_focus() {
    e2e_window_origin || e2e_fail "cannot tell where window $E2E_WID stands"
    # No --sync on the move: xdotool waits 15 s for a pointer already there.
    xdotool mousemove --window "$E2E_WID" 320 240 >/dev/null 2>&1
    xdotool windowfocus --sync "$E2E_WID" >/dev/null 2>&1 || e2e_fail "cannot focus window $E2E_WID"
}

# Real key events through XTEST, as a keyboard makes them.
e2e_key() {
    e2e_log "key $*"
    xdotool key --delay 40 "$@" || e2e_fail "xdotool key $*"
}
e2e_keydown() { xdotool keydown "$1" || e2e_fail "xdotool keydown $1"; }
e2e_keyup() { xdotool keyup "$1" || e2e_fail "xdotool keyup $1"; }

# Screenshots are uncompressed PPM files: polling must be quick, or a screen
# that shows for a second or two (the level splash) can be missed.

# Screenshot of the game's 640x480 picture. Arguments: output file, and the
# picture's place on the X screen (the window's unless given) and its size
# there: a picture scaled to fill a full screen is sampled back to 640x480.
e2e_shot() { # out.ppm [x y [w h]]
    local out=$1
    if (($# < 3)) && [[ -n "$E2E_WID" ]]; then
        # A window back from full screen may still be on its way to its place.
        e2e_probe window-shot "$out" "$E2E_WID" "$E2E_WIN_X" "$E2E_WIN_Y"
        E2E_WIN_X=${E2E_PROBED% *}
        E2E_WIN_Y=${E2E_PROBED#* }
        return 0
    fi
    e2e_probe shot "$out" "${2:-$E2E_WIN_X}" "${3:-$E2E_WIN_Y}" "${4:-640}" "${5:-480}"
}

# Screenshot of the whole X screen.
e2e_root_shot() { e2e_probe root "$1"; }

# The data images the screens are compared with, flattened once.
e2e_make_references() {
    E2E_MENU_REF=$E2E_TMP/reference-menu.ppm
    E2E_BACKGROUND_REF=$E2E_TMP/reference-background.ppm
    "$E2E_CONVERT" "$E2E_DATA/mainmenu.png" -alpha off "$E2E_MENU_REF" &&
        "$E2E_CONVERT" "$E2E_DATA/starscape.png" -alpha off "$E2E_BACKGROUND_REF" ||
        e2e_fail "cannot read the menu and background images of $E2E_DATA"
}

# The measuring helpers leave their result in E2E_N (a number) or E2E_BOX, so
# that a failure inside them stops the test instead of a command substitution.
E2E_N=0
E2E_BOX=""

# Number of pixels that differ between two images of one size, beyond the
# fuzz (a share of full scale), optionally inside a region only.
e2e_diff_count() { # a b [fuzz] [geometry]
    e2e_probe diff "$1" "$2" "${3:-2%}" ${4:+"$4"}
    E2E_N=$E2E_PROBED
}

e2e_measure() { # convert arguments..., ending in a -format that prints one number
    local out
    out=$("$E2E_CONVERT" "$@" info: 2>&1)
    [[ "$out" =~ ^[0-9]+$ ]] || e2e_fail "convert $*: $out"
    E2E_N=$out
}

# Pixels of one colour (within the fuzz) in a region of an image.
e2e_count_colour() { # image geometry colour [fuzz]
    e2e_probe count "$1" "$2" "$3" "${4:-1%}"
    E2E_N=$E2E_PROBED
}

# How many more pixels of a colour a region of the screenshot holds than the
# same region of the playfield background: text drawn there, not stars.
declare -A E2E_BACKGROUND_COUNTS=()
e2e_colour_excess() { # image geometry colour
    local key="$2 $3"
    if [[ -z "${E2E_BACKGROUND_COUNTS[$key]:-}" ]]; then
        e2e_count_colour "$E2E_BACKGROUND_REF" "$2" "$3"
        E2E_BACKGROUND_COUNTS[$key]=$E2E_N
    fi
    e2e_count_colour "$1" "$2" "$3"
    E2E_N=$((E2E_N - E2E_BACKGROUND_COUNTS[$key]))
}

# Number of pixels inside a region that differ clearly from the background:
# the objects drawn there.
e2e_object_pixels() { # image geometry
    e2e_measure "$1[$2]" "$E2E_BACKGROUND_REF[$2]" -compose difference -composite \
        -colorspace gray -threshold 12% -format '%[fx:round(mean*w*h)]'
}

# The pixels of one colour in a region of a screenshot that the background
# does not have there: E2E_N = their number, E2E_BOX = "X Y W H", their
# bounding box in screen coordinates, or empty when there are none.
e2e_colour_box() { # image geometry colour
    local picked=(-alpha off -fuzz 1% -fill black +opaque "$3" -fill white -opaque "$3")
    local out
    out=$("$E2E_CONVERT" \( "$1[$2]" +repage "${picked[@]}" \) \
        \( "$E2E_BACKGROUND_REF[$2]" +repage "${picked[@]}" -negate \) \
        -compose multiply -composite -colorspace gray -threshold 50% \
        -compose over -bordercolor black -border 1 \
        -format '%[fx:round(mean*w*h)] %@' info: 2>/dev/null)
    [[ "$out" =~ ^([0-9]+)\ ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || e2e_fail "cannot measure $1: $out"
    E2E_N=${BASH_REMATCH[1]}
    E2E_BOX=""
    ((E2E_N > 0)) || return 0
    local rx=${2#*+}
    local ry=${rx#*+}
    rx=${rx%%+*}
    E2E_BOX="$((BASH_REMATCH[4] - 1 + rx)) $((BASH_REMATCH[5] - 1 + ry)) ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
}

# True when text of a colour stands in a region with its top-left corner
# near a given point (fonts add a little bearing) and with enough pixels;
# E2E_N and E2E_BOX as e2e_colour_box leaves them.
e2e_text_at() { # image geometry colour x y min_pixels
    local x=$4 y=$5 min=$6
    e2e_colour_box "$1" "$2" "$3"
    local bx by bw bh
    read -r bx by bw bh <<<"$E2E_BOX"
    ((E2E_N >= min && ${bx:-9999} >= x && ${bx:-9999} <= x + 8 && ${by:-9999} >= y && ${by:-9999} <= y + 14))
}

e2e_check_text_at() { # what image geometry colour x y min_pixels
    local what=$1 found=0
    shift
    e2e_text_at "$@" && found=1
    local bx by bw bh
    read -r bx by bw bh <<<"$E2E_BOX"
    e2e_check "$what: $E2E_N pixels, from ($bx,$by) size ${bw}x${bh}" test "$found" -eq 1
}

# Where a small picture (e.g. the ship cut from an earlier screenshot) best
# matches inside a region: E2E_BOX = "X Y" in screen coordinates, E2E_N = the
# mismatch, normalised RMSE in thousandths (0 is a perfect match).
e2e_find_picture() { # image geometry picture
    local region=$E2E_TMP/search.ppm out
    "$E2E_CONVERT" "$1[$2]" +repage "$region" || e2e_fail "cannot cut $2 from $1"
    out=$(compare -metric RMSE -subimage-search "$region" "$3" null: 2>&1)
    [[ "$out" =~ \(([0-9.e+-]+)\)\ @\ ([0-9]+),([0-9]+) ]] || e2e_fail "cannot search $1: $out"
    local rx=${2#*+}
    local ry=${rx#*+}
    rx=${rx%%+*}
    E2E_BOX="$((BASH_REMATCH[2] + rx)) $((BASH_REMATCH[3] + ry))"
    E2E_N=$(awk -v n="${BASH_REMATCH[1]}" 'BEGIN { printf "%d\n", n * 1000 + 0.5 }')
}

# --- the ship -------------------------------------------------------------------
# E2E_N = a number the game names in src/game/playfield.h, read from there.
e2e_game_number() { # name
    E2E_N=$(sed -n "s/^inline constexpr int $1 = \([0-9]*\);.*/\1/p" \
        "$(dirname "${BASH_SOURCE[0]}")/../../src/game/playfield.h")
    [[ -n $E2E_N ]] || e2e_fail "no $1 in src/game/playfield.h"
}
# Every level starts with the ship at rest at its start place, facing up.
e2e_game_number shipStartX
E2E_SHIP_X=$E2E_N
e2e_game_number shipStartY
E2E_SHIP_Y=$E2E_N
E2E_SHIP_START=40x40+$E2E_SHIP_X+$E2E_SHIP_Y
E2E_SHIP=""
E2E_SHIP_MISMATCH=120

# Keeps the ship's picture from a screenshot of it at its start place.
e2e_cut_ship() { # screenshot
    E2E_SHIP=$E2E_TMP/ship.ppm
    "$E2E_CONVERT" "$1" -crop "$E2E_SHIP_START" +repage "$E2E_SHIP" || e2e_fail "cannot cut the ship from $1"
}

# True when the ship shows inside the region, E2E_BOX = "X Y" its place.
e2e_find_ship() { # screenshot geometry
    e2e_find_picture "$1" "$2" "$E2E_SHIP"
    e2e_log "ship: best match at $E2E_BOX, mismatch $E2E_N/1000"
    ((E2E_N <= E2E_SHIP_MISMATCH))
}

# True when the screen (at the given place) shows the menu image.
E2E_MENU_TOLERANCE=200
e2e_menu_shown() { # [x y [w h]]
    local shot=$E2E_TMP/shots/poll.ppm
    e2e_shot "$shot" "$@"
    e2e_diff_count "$shot" "$E2E_MENU_REF"
    ((E2E_N <= E2E_MENU_TOLERANCE))
}

# --- the game's screens, as the tests poll for them ---------------------------
# Each takes its screenshot into $E2E_TMP/shots/<name>.ppm for later checks.

# The high-score table: the cyan title "Quarvex High Scores" at (130,0).
e2e_table_shown() { # [x y [w h]]
    local shot=$E2E_TMP/shots/table.ppm
    e2e_shot "$shot" "$@"
    e2e_count_colour "$shot" 380x40+130+0 "$E2E_CYAN"
    ((E2E_N >= 150))
}

# The level splash: white text at (250,210). Only its upper part is looked
# at, above the ship at its start place.
e2e_is_splash() { # image
    e2e_colour_excess "$1" 160x28+250+211 "$E2E_WHITE"
    ((E2E_N >= 120))
}

# Play: the health text at (0,0) and the score text at (490,0) in white.
e2e_hud_shown() { # [x y [w h]]
    local shot=$E2E_TMP/shots/play.ppm
    e2e_shot "$shot" "$@"
    e2e_colour_excess "$shot" 150x22+0+0 "$E2E_WHITE"
    local health=$E2E_N
    e2e_colour_excess "$shot" 150x22+490+0 "$E2E_WHITE"
    ((health >= 40 && E2E_N >= 40))
}

# True when two screenshots some time apart differ. Either answer says only
# what happened in that while: poll for a change with e2e_wait_until, and ask
# whether the screen holds still only once it has been seen to settle.
e2e_screen_changes() { # seconds [x y [w h]]
    e2e_shot "$E2E_TMP/shots/change-a.ppm" "${@:2}"
    e2e_sleep "$1"
    e2e_shot "$E2E_TMP/shots/change-b.ppm" "${@:2}"
    e2e_diff_count "$E2E_TMP/shots/change-a.ppm" "$E2E_TMP/shots/change-b.ppm" 0
    ((E2E_N > 0))
}

# --- recording the screen -------------------------------------------------------
# Screens shown for a second or a few (the level splash, GAME OVER) are caught
# by a recorder in the background, screenshots of the whole X screen a few
# times a second, and looked at once it has stopped: however slow the
# looking on a loaded machine, none is missed. It keeps the latest
# E2E_RECORD_KEEP screenshots, seconds' worth even on a quiet machine.
E2E_RECORD_KEEP=40
E2E_RECORD_GAP=0.2
E2E_RECORDER_PID=""
E2E_RECORDING=""
E2E_FRAMES=()

e2e_record_start() {
    E2E_RECORDING=$E2E_TMP/recording
    rm -rf "$E2E_RECORDING"
    mkdir -p "$E2E_RECORDING"
    "$E2E_SCREEN_PROBE" record "$E2E_RECORDING" "$E2E_RECORD_GAP" "$E2E_RECORD_KEEP" &
    E2E_RECORDER_PID=$!
}

# Stops the recorder; E2E_FRAMES lists what it kept, oldest first.
e2e_record_stop() {
    [[ -n "$E2E_RECORDER_PID" ]] || return 0
    touch "$E2E_RECORDING/stop"
    wait "$E2E_RECORDER_PID" || e2e_fail "the screen recorder failed"
    E2E_RECORDER_PID=""
    E2E_FRAMES=("$E2E_RECORDING"/*.ppm)
    [[ -e "${E2E_FRAMES[0]}" ]] || e2e_fail "the screen recorder kept nothing"
    e2e_log "recorded ${#E2E_FRAMES[@]} screenshots"
}

# The game's picture in a recorded screenshot (in the window).
e2e_recorded_frame() { # recorded.ppm out.ppm
    e2e_probe crop "$1" "640x480+${E2E_WIN_X}+${E2E_WIN_Y}" "$2"
}

# --- pausing and stepping play ------------------------------------------------
# P stops play after the frame under way and nothing on screen says so, so a
# pause is seen as a screen that holds still. Running play moves something on
# every frame (the aliens chase the ship), a frame every 30 ms (the game's
# framePeriodMs, src/game/playFrame.h).
E2E_STILL_SECONDS=0.3
E2E_STILL=""

# True when the screen holds still; its picture is kept as $E2E_STILL.
e2e_screen_still() { # [x y [w h]]
    e2e_screen_changes "$E2E_STILL_SECONDS" "$@" && return 1
    E2E_STILL=$E2E_TMP/shots/still.ppm
    cp "$E2E_TMP/shots/change-b.ppm" "$E2E_STILL"
}

# Where e2e_step looks at the picture: the window's place unless set (to
# "${E2E_FULLSCREEN[@]}" for steps in full screen).
E2E_STEP_AT=()

# Still again, and no longer the given picture: play ran on since it was taken.
e2e_still_after() { # earlier.ppm
    local a=$E2E_TMP/shots/after-a.ppm b=$E2E_TMP/shots/after-b.ppm
    e2e_shot "$a" "${E2E_STEP_AT[@]}"
    e2e_diff_count "$a" "$1" 0
    ((E2E_N > 0)) || return 1
    e2e_sleep "$E2E_STILL_SECONDS"
    e2e_shot "$b" "${E2E_STEP_AT[@]}"
    e2e_diff_count "$a" "$b" 0
    ((E2E_N == 0)) || return 1
    E2E_STILL=$E2E_TMP/shots/still.ppm
    cp "$b" "$E2E_STILL"
}

# P in play, then wait for the pause to show.
e2e_pause() { # what the pause is for
    e2e_key p
    e2e_wait_paused "$1"
}

e2e_wait_paused() { # what the pause is for [x y [w h]]
    e2e_wait_until 20 "P: the screen holds still ($1)" e2e_screen_still "${@:2}"
}

# P in a pause, then wait for play to move again.
e2e_resume() {
    e2e_key p
    e2e_wait_until 20 "P again: the game runs on" e2e_screen_changes 0.3
}

# From a pause, lets play run on for a frame or two and pauses it again. The
# xdotool actions given go between the two P's, at once (xdotool waits 12 ms
# after each key unless told --delay 0), so that they reach the game in the
# frame it resumes in: "keydown --delay 0 Up" thrusts from that frame on,
# "key --delay 0 space" fires once. SDL takes a key released and pressed
# again within 2 ms for auto-repeat and drops both (SDL2, under sdl12-compat,
# even with other keys between): the second P waits a little, and xdotool
# waits for the server to take each key before it goes on.
E2E_STEPS=0
e2e_step() { # [xdotool actions...]
    E2E_STEPS=$((E2E_STEPS + 1))
    local before=$E2E_TMP/shots/before-step.ppm
    cp "$E2E_STILL" "$before"
    xdotool key --delay 0 p "$@" sleep 0.01 key --delay 0 p || e2e_fail "xdotool: a step with $*"
    e2e_wait_until 20 "step $E2E_STEPS${1:+ ($*)}: paused again" e2e_still_after "$before"
}

# Steps play until the command holds for the paused picture $E2E_STILL. The
# steps are short and longer by turns: what shows every other frame only (a
# ship that blinks after a hit) is not missed step after step.
E2E_STEP_WAITS=(0.01 0.045)
e2e_step_until() { # max_steps description command...
    local max=$1 what=$2 taken=0
    shift 2
    until "$@"; do
        ((taken < max)) || e2e_fail "$what: not after $taken steps"
        e2e_step sleep "${E2E_STEP_WAITS[taken % 2]}"
        taken=$((taken + 1))
    done
    e2e_log "ok: $what ($taken steps)"
}

# From the menu into play: S, the "Level 1" splash, then the first frames.
# The splash shows for two seconds: it is looked for in a recording, the
# first screen after the menu. Keys given go to the game as soon as play
# shows, before the slow looking (P to have it wait).
e2e_start_play() { # [keys...]
    e2e_record_start
    e2e_key s
    e2e_wait_until 20 "play: the HUD texts in the top band" e2e_hud_shown
    (($# == 0)) || e2e_key "$@"
    e2e_record_stop
    local splash=$E2E_TMP/shots/splash.ppm frame
    for frame in "${E2E_FRAMES[@]}"; do
        e2e_recorded_frame "$frame" "$splash"
        e2e_diff_count "$splash" "$E2E_MENU_REF"
        ((E2E_N <= E2E_MENU_TOLERANCE)) || break
    done
    e2e_check "S: the \"Level 1\" splash, first after the menu (${frame##*/})" e2e_is_splash "$splash"
    e2e_diff_count "$splash" "$E2E_MENU_REF"
    e2e_check "the menu image has gone" test "$E2E_N" -gt 20000
    e2e_check_text_at '"Level 1" in white at (250,210)' "$splash" 300x90+200+180 "$E2E_WHITE" 250 210 800
    e2e_diff_count "$splash" "$E2E_BACKGROUND_REF" 2%
    e2e_check "the splash text stands alone on the background ($E2E_N pixels differ)" \
        test "$E2E_N" -le 4000
    local play=$E2E_TMP/shots/play.ppm
    e2e_check_text_at 'the health text in white at (0,0)' "$play" 250x30+0+0 "$E2E_WHITE" 0 0 300
    e2e_check_text_at 'the score text in white at (490,0)' "$play" 200x30+440+0 "$E2E_WHITE" 490 0 150
}

# The ten lines of a score file that holds only default entries.
e2e_default_scores() {
    local i
    for i in $(seq 10); do echo "empty 0"; done
}

e2e_pass() {
    E2E_PASSED=1
    e2e_log "PASS $(basename "$0")"
}
