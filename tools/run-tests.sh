#!/usr/bin/env bash
# The two halves of `make test`, which runs each build tree's tests beside
# the others:
#
#   run-tests.sh run DIR [JOBS]   ctest in DIR (JOBS at once, nproc unless
#                                 given); keeps its exit status and output in
#                                 DIR/Testing for the summary
#   run-tests.sh summary DIR...   every test that did not run and why, then
#                                 fails if a run failed
#
# A test that did not run: a whole ctest test skipped (its exit status said
# so, its "SKIP: ..." line says why), a GoogleTest case skipped inside a test
# program, a step of the browser test skipped. As root nothing may be
# skipped: every test can run as root on Debian 12, so a skip there fails.
set -uo pipefail

usage() {
    echo "usage: $0 run DIR [JOBS] | summary DIR..." >&2
    exit 2
}

run() {
    local dir=$1 jobs=${2:-$(nproc)}
    mkdir -p "$dir/Testing"
    echo "=== ctest in $dir (-j$jobs)"
    (cd "$dir" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$dir/Testing/console.log"
    local status=${PIPESTATUS[0]}
    echo "$status" >"$dir/Testing/status"
    return "$status"
}

# Prints "DIR: what did not run" lines for one tree.
not_run_in() {
    local dir=$1
    declare -A reasons=()
    local log=$dir/Testing/Temporary/LastTest.log kind name text
    if [ -f "$log" ]; then
        while IFS=$'\t' read -r kind name text; do
            if [ "$kind" = whole ]; then
                reasons[$name]=$text
            else
                echo "$dir: $name: $text"
            fi
        done < <(awk '
            /^[0-9]+\/[0-9]+ Testing: / { test = $3; reason = ""; next }
            /^SKIP: / { sub(/^SKIP: /, ""); print "whole\t" test "\t" $0; next }
            / Skipped$/ { getline reason; next }
            /^\[  SKIPPED \] [^ ]+ \(/ {
                if (!seen[test, $4]++) print "case\t" test "\t" $4 (reason == "" ? "" : " (" reason ")")
                next
            }
            /^ok [0-9]+ - .* # SKIP/ {
                step = $0; sub(/^ok [0-9]+ - /, "", step)
                print "case\t" test "\t" step
            }
        ' "$log")
    fi
    # ctest's own list: "  12 - name (Skipped)", "(Disabled)", "(Not Run)".
    local state
    while read -r name state; do
        echo "$dir: $name $state${reasons[$name]:+: ${reasons[$name]}}"
    done < <(sed -n '/^The following tests did not run:/,/^$/{s/^[[:space:]]*[0-9]* - //p}' \
        "$dir/Testing/console.log" 2>/dev/null)
}

summary() {
    local dir failed=() not_run=() line
    for dir in "$@"; do
        [ "$(cat "$dir/Testing/status" 2>/dev/null)" = 0 ] || failed+=("$dir")
        while IFS= read -r line; do not_run+=("$line"); done < <(not_run_in "$dir")
    done
    echo
    if [ ${#not_run[@]} -eq 0 ]; then
        echo "Every test ran."
    else
        echo "Did not run (${#not_run[@]}):"
        printf '  %s\n' "${not_run[@]}"
        if [ "$(id -u)" = 0 ]; then
            echo "As root every test can run: a skip here is a failure."
            failed+=("skips as root")
        fi
    fi
    if [ ${#failed[@]} -gt 0 ]; then
        echo "FAILED: ${failed[*]}"
        return 1
    fi
    echo "All tests passed in: $*"
}

case "${1:-}" in
    run) [ $# -ge 2 ] && [ $# -le 3 ] || usage; shift; run "$@" ;;
    summary) [ $# -ge 2 ] || usage; shift; summary "$@" ;;
    *) usage ;;
esac
