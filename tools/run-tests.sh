#!/usr/bin/env bash
# Runs ctest in each build directory given, every one even after a failure,
# and ends on every test that did not run and why: a whole ctest test skipped
# (its exit status said so), a GoogleTest case skipped inside a test program,
# a step of the browser test skipped. As root nothing may be skipped: a skip
# there fails the run, since every test can run as root on Debian 12.
#
#   run-tests.sh DIR[:JOBS]...     e.g. run-tests.sh build build-web:1
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: $0 DIR[:JOBS]..." >&2; exit 2; }

failed=()
not_run=()
for item in "$@"; do
    dir=${item%%:*}
    jobs=$(nproc)
    [ "$item" = "$dir" ] || jobs=${item#*:}
    echo "=== ctest in $dir (-j$jobs)"
    console=$(mktemp)
    (cd "$dir" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$console"
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=("$dir")

    # Skips inside a test program, with the reason printed before them, and
    # the reason a whole skipped test gave ("SKIP: ...").
    declare -A reasons=()
    log=$dir/Testing/Temporary/LastTest.log
    if [ -f "$log" ]; then
        while IFS=$'\t' read -r kind name text; do
            if [ "$kind" = whole ]; then
                reasons[$name]=$text
            else
                not_run+=("$dir: $name: $text")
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
    while read -r name state; do
        not_run+=("$dir: $name $state${reasons[$name]:+: ${reasons[$name]}}")
    done < <(sed -n '/^The following tests did not run:/,/^$/{s/^[[:space:]]*[0-9]* - //p}' "$console")
    rm -f "$console"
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
    exit 1
fi
