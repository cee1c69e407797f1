#!/usr/bin/env bash
# Start-up and the screens: menu, high-score table, full screen, play, pause,
# back to the menu and quitting, with what the game leaves behind.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
shots=$E2E_TMP/shots

rm -f "$E2E_SCORES"
e2e_launch
e2e_wait_window

e2e_check 'the window is captioned exactly "Quarvex"' \
    test "$(xdotool getwindowname "$E2E_WID")" = "Quarvex"
geometry=$(xdotool getwindowgeometry "$E2E_WID")
e2e_check "the window is 640x480 ($geometry)" grep -q 'Geometry: 640x480' <<<"$geometry"
e2e_wait_until 20 "the menu image on screen" e2e_menu_shown

# --- the high-score table and back -------------------------------------------
e2e_key h
e2e_wait_until 20 'the high-score table' e2e_table_shown
e2e_check_text_at 'the title "Quarvex High Scores" in cyan at (130,0)' \
    "$shots/table.ppm" 520x45+80+0 "$E2E_CYAN" 130 0 1000
# Ten rows, one every 40 pixels from y 50, at the left edge, in the row colour.
for row in $(seq 0 9); do
    e2e_check_text_at "row $row in (255,100,100) at (0,$((50 + 40 * row)))" \
        "$shots/table.ppm" "640x40+0+$((45 + 40 * row))" "$E2E_ROW" 0 $((50 + 40 * row)) 500
done
e2e_count_colour "$shots/table.ppm" 640x480+0+0 "$E2E_ROW"
rows_total=$E2E_N
e2e_count_colour "$shots/table.ppm" 640x400+0+50 "$E2E_ROW"
e2e_check "no row colour outside the ten rows" test "$E2E_N" -eq "$rows_total"
# Default rows ("empty......0") are short: the right part is bare background.
e2e_diff_count "$shots/table.ppm" "$E2E_BACKGROUND_REF" 2% 200x430+440+50
e2e_check "the table stands on the playfield background ($E2E_N stray pixels)" test "$E2E_N" -le 20

e2e_key space
e2e_wait_until 20 "another key returns to the menu" e2e_menu_shown

# --- full screen --------------------------------------------------------------
e2e_key f
e2e_wait_until 20 "F: the menu on the full screen" \
    e2e_menu_shown "${E2E_FULLSCREEN[@]}"
# A picture that does not fill the screen stands alone on black.
if ((E2E_FULLSCREEN[1] > 0)); then
    e2e_root_shot "$shots/fullscreen.ppm"
    e2e_count_colour "$shots/fullscreen.ppm" "${E2E_ROOT_W}x${E2E_FULLSCREEN[1]}+0+0" 'rgb(0,0,0)' 1%
    e2e_check "F: black around the picture, no window left at the corner" \
        test "$E2E_N" -eq $((E2E_ROOT_W * E2E_FULLSCREEN[1]))
fi
e2e_key h
e2e_wait_until 20 "the game answers keys in full screen (H shows the table)" \
    e2e_table_shown "${E2E_FULLSCREEN[@]}"
e2e_key Escape
e2e_wait_until 20 "back to the menu in full screen" \
    e2e_menu_shown "${E2E_FULLSCREEN[@]}"
e2e_key f
e2e_focus
e2e_wait_until 20 "F again: the menu in the window" e2e_menu_shown

# --- play ---------------------------------------------------------------------
# P at once: the aliens wait while the start of play is looked at.
e2e_start_play p
e2e_colour_excess "$shots/play.ppm" 160x28+250+211 "$E2E_WHITE"
e2e_check "the splash is gone once play runs" test "$E2E_N" -lt 40

e2e_wait_paused "play stops"
e2e_check "P: the screen stops changing" eval '! e2e_screen_changes 1'
# Play runs only in steps from here on: an idle game left running would end
# in GAME OVER on a slow machine before the checks were done. A step of a
# few frames: in one alone the slow aliens of level 1 may not move a pixel.
run_step=(sleep 0.2)
e2e_step "${run_step[@]}"
e2e_log "ok: P again: the game runs on until the next P"

# Full screen in play: F reaches the game in the frame it resumes in, and
# the game goes on drawing on the new screen. P waits until that screen
# shows: a key sent while the mode switches may be lost, and play would run
# on unseen.
E2E_STEP_AT=("${E2E_FULLSCREEN[@]}")
xdotool key --delay 0 p f || e2e_fail "xdotool: P and F"
e2e_wait_until 20 "F in play: the HUD on the full screen" \
    e2e_hud_shown "${E2E_FULLSCREEN[@]}"
e2e_key p
e2e_wait_paused "in full screen" "${E2E_FULLSCREEN[@]}"
e2e_step "${run_step[@]}"
e2e_log "ok: the game runs on in full screen"
E2E_STEP_AT=()
# F in a pause switches too.
e2e_key f
e2e_focus
e2e_wait_until 20 "F in a pause: the HUD in the window" e2e_hud_shown
e2e_wait_paused "back in the window"
e2e_step "${run_step[@]}"
e2e_log "ok: the game runs on in the window"

# Q in the frame play resumes in.
xdotool key --delay 0 p q || e2e_fail "xdotool: P and Q"
e2e_wait_until 20 "Q in play returns to the menu" e2e_menu_shown

# --- quitting -----------------------------------------------------------------
e2e_key q
e2e_wait_exit 20
e2e_check "Q in the menu ends the game with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0
e2e_check "the score file beside the game holds ten lines \"empty 0\"" \
    cmp -s "$E2E_SCORES" <(e2e_default_scores)
e2e_check "standard output is exactly \"Joysticks found: 0\"" \
    cmp -s "$E2E_OUT" <(printf 'Joysticks found: 0\n')
e2e_check "the first start reports the missing score file, in one line" \
    test "$(grep -c '^Error loading high score file ' "$E2E_ERR")" -eq 1
e2e_check "nothing is written beside the working directory" test -z "$(ls -A "$E2E_RUN_DIR")"
e2e_pass
