#!/usr/bin/env bash
# The schedule of `make test`, all of it here.
#
#   run-tests.sh all BUILD SANITIZE WEB DEB   the whole run, then the summary
#   run-tests.sh summary DIR...               the summary again, of trees run
#
# 1. The game first: build/ is configured with its tests and the game, its
#    data and what the first tests need are built (`make test-game`).
#    Beside it, niced, on the processor it leaves idle, the three lanes
#    that need nothing of build/ to start: the sanitized tree, the package
#    and the browser version's code compile, the browser tests' npm
#    modules are installed.
# 2. Four lanes side by side, each tree's tests as soon as that tree is
#    built and the game is, every lane's even after another failed; each
#    lane's output is printed whole once it ends. What only burns the
#    processor (compiling, the sanitized tests, the package's build) runs
#    niced, so that the tests that watch a running game's clock, in Xvfb,
#    in a browser or in the package's autopkgtest, get it first.
#      build     ctest in build/, 4 at a time. Within it the order is the
#                tests' own (the end of tests/CMakeLists.txt): the tests that
#                play the game start at once, beside its first test, which
#                compiles the test programs (niced) for the tests that wait
#                on it; then the longest of those.
#      sanitize  build-sanitize/ built, then (on build/'s data) its ctest.
#      web       the npm modules and the game's code; then build-web/ built
#                (it packs build/'s data), then its ctest, one test for
#                every four cores, 2 to 4 at a time.
#      package   the .deb built and checked by lintian and hardening-check;
#                then, as root, its whole life on dpkg (`make test-deb`).
# 3. The summary (tools/testSummary.py), from what ctest, GoogleTest and
#    node's test runner write for machines into each tree's Testing/: every
#    test, case and step that did not run, and why. As root every test can
#    run on Debian 12, so there a skip fails the run.
set -uo pipefail

TOOLS=$(cd "$(dirname "$0")" && pwd)
BATCH=(nice -n 5)

usage() {
    echo "usage: $0 all BUILD SANITIZE WEB DEB | summary DIR..." >&2
    exit 2
}

# ctest in DIR, JOBS at once, its results written for the summary.
ctest_in() { # dir jobs [command prefix...]
    local dir=$1 jobs=$2
    shift 2
    echo "=== ctest in $dir (-j$jobs)"
    (cd "$dir" && "$@" ctest --output-on-failure -j"$jobs" --output-junit "$PWD/Testing/results.xml")
}

# Runs a lane's steps with its output kept, then prints it whole.
lane() { # dir steps...
    local dir=$1 status=0
    shift
    mkdir -p "$dir/Testing"
    rm -f "$dir/Testing/results.xml" "$dir/Testing/not-run" "$dir/Testing/status" "$dir"/Testing/gtest/*.xml \
        "$dir"/Testing/node/*.xml
    local start=$SECONDS
    "$@" >"$dir/Testing/lane.log" 2>&1 || status=$?
    echo "=== $dir: the lane took $((SECONDS - start)) s (status $status)" >>"$dir/Testing/lane.log"
    echo "$status" >"$dir/Testing/status"
    flock "$PRINT_LOCK" cat "$dir/Testing/lane.log"
    return "$status"
}

# Waits until `make test-game` has ended; fails if it failed.
game_built() {
    flock -s "$GAME_STATUS" true
    [ "$(cat "$GAME_STATUS")" = 0 ] || { echo "not run: the game and its data did not build"; return 1; }
}

build_lane() { game_built && ctest_in "$1" 4; }

sanitize_lane() {
    "${BATCH[@]}" make --no-print-directory build-sanitize-tree && game_built &&
        ctest_in "$1" "$(nproc)" "${BATCH[@]}"
}

# Each browser test keeps a browser and a game busy, and the tests watch
# the game's clock: two at a time even on a small machine, more only where
# the other lanes keep cores enough.
browser_jobs() {
    local jobs=$(($(nproc) / 4))
    echo $((jobs < 2 ? 2 : jobs > 4 ? 4 : jobs))
}

web_lane() {
    "${BATCH[@]}" make --no-print-directory web-test-modules web-code && game_built &&
        "${BATCH[@]}" make --no-print-directory web && ctest_in "$1" "$(browser_jobs)"
}

package_lane() {
    "${BATCH[@]}" make --no-print-directory lintian-deb || return
    if [ "$(id -u)" = 0 ]; then
        "$TOOLS/../tests/deb/test_packageLife.sh" "$1"
    else
        echo "test-deb: installs the package with apt in a throwaway root, which needs root" >"$1/Testing/not-run"
    fi
}

all() {
    [ $# -eq 4 ] || usage
    local build=$1 sanitize=$2 web=$3 deb=$4 game
    PRINT_LOCK=$(mktemp "${TMPDIR:-/tmp}/quarvex-test-print.XXXXXX")
    # Holds test-game's status once it has ended; locked until then.
    GAME_STATUS=$(mktemp "${TMPDIR:-/tmp}/quarvex-test-game.XXXXXX")
    exec {game}>"$GAME_STATUS"
    flock "$game"
    lane "$build" build_lane "$build" {game}>&- &
    lane "$sanitize" sanitize_lane "$sanitize" {game}>&- &
    lane "$web" web_lane "$web" {game}>&- &
    lane "$deb" package_lane "$deb" {game}>&- &
    make --no-print-directory test-game {game}>&-
    echo $? >&"$game"
    exec {game}>&-
    wait
    rm -f "$PRINT_LOCK" "$GAME_STATUS"
    python3 "$TOOLS/testSummary.py" "$@"
}

case "${1:-}" in
    all) shift; all "$@" ;;
    summary) [ $# -ge 2 ] || usage; shift; python3 "$TOOLS/testSummary.py" "$@" ;;
    *) usage ;;
esac
