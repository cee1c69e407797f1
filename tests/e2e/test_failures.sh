#!/usr/bin/env bash
# Missing data files: the one-line diagnostic, exit status 1, and whether the
# high-score table was saved on the way out (only once its exit action is
# registered, that is after the font has loaded).
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

pristine=$E2E_TMP/pristine-data
cp -r "$E2E_DATA" "$pristine"

# file removed from the data directory | start of the error line | score file written
cases=(
    "VeraBI.ttf|Error opening font: |no"
    "starscape.png|Error loading background: |yes"
    "mainmenu.png|Error loading main menu: |yes"
    "sprites/alien/info|Error opening file |yes"
)

for case in "${cases[@]}"; do
    IFS='|' read -r missing message saved <<<"$case"
    e2e_log "--- without data/$missing"
    rm -rf "$E2E_DATA" "$E2E_SCORES"
    cp -r "$pristine" "$E2E_DATA"
    rm "$E2E_DATA/$missing" || e2e_fail "the data directory lacks $missing"

    e2e_launch
    e2e_wait_exit 15
    e2e_check "without $missing: exit status 1 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 1

    matching=$(grep -c -F -- "$message" "$E2E_ERR")
    starting=$(grep -c "^${message}" "$E2E_ERR")
    e2e_check "without $missing: one line \"$message...\" on the error stream" \
        test "$matching" -eq 1 -a "$starting" -eq 1
    e2e_check "without $missing: nothing is said after the fatal line" \
        test "$(tail -n 1 "$E2E_ERR" | grep -c "^${message}")" -eq 1
    e2e_check "without $missing: standard output holds only the joystick report" \
        cmp -s "$E2E_OUT" <(printf 'Joysticks found: 0\n')
    if [[ $saved == yes ]]; then
        e2e_check "without $missing: the score file is written (ten lines \"empty 0\")" \
            cmp -s "$E2E_SCORES" <(e2e_default_scores)
    else
        e2e_check "without $missing: the font fails on its own, before the score file is read" \
            test "$(wc -l <"$E2E_ERR")" -eq 1
        e2e_check "without $missing: no score file is written" test ! -e "$E2E_SCORES"
    fi
done

# A score file that exists is saved back as read when a later step fails.
rm -rf "$E2E_DATA"
cp -r "$pristine" "$E2E_DATA"
rm "$E2E_DATA/starscape.png"
printf 'zed 300\nyve 200\nxan 100\n' >"$E2E_SCORES"
e2e_launch
e2e_wait_exit 15
e2e_check "a fatal failure after start-up saves the scores read, completed with defaults" \
    cmp -s "$E2E_SCORES" <(printf 'zed 300\nyve 200\nxan 100\n'; e2e_default_scores | head -n 7)
e2e_check "no complaint about a score file that exists" \
    test "$(grep -c 'high score file' "$E2E_ERR")" -eq 0
e2e_pass
