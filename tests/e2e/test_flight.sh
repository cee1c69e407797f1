#!/usr/bin/env bash
# Flying the ship with real keys: H without the hyperspace bonus leaves it
# where it is, a held Up thrusts it up the screen.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
shots=$E2E_TMP/shots

e2e_launch
e2e_wait_window
e2e_wait_until 20 "the menu on screen" e2e_menu_shown
# H at once in play, then P: keys reach the game in order, so the pause shows
# the frame after H.
e2e_start_play h p

start_place=$E2E_SHIP_START
e2e_object_pixels "$shots/play.ppm" "$start_place"
ship_pixels=$E2E_N
e2e_check "the ship is drawn at its start place ($ship_pixels pixels)" test "$ship_pixels" -ge 150
e2e_cut_ship "$shots/play.ppm"

# The ship's place within a band around its column (the thrust is straight up).
# After a hit (an alien's bullet) it shows every other frame only, so it is
# looked for over a few steps.
band=80x480+300+0
ship_seen() { e2e_find_ship "$E2E_STILL" "$band"; }
locate_ship() { # what for
    e2e_step_until 4 "the ship in sight ($1)" ship_seen
}

# --- H without the hyperspace bonus -------------------------------------------
e2e_wait_paused "the frame after H"
locate_ship "after H"
cp "$E2E_STILL" "$shots/after-h.ppm"
e2e_check "H without the bonus leaves the ship at ($E2E_SHIP_X,$E2E_SHIP_Y)" test "$E2E_BOX" = "$E2E_SHIP_X $E2E_SHIP_Y"
e2e_check "H in play does not open the high-score table" eval '! e2e_table_shown'

# --- a held Up thrusts the ship up ----------------------------------------------
# Up goes down in one step and stays down, step after step, until the ship has
# left its start place; the step that lets it go freezes the ship for the look.
start_left() {
    e2e_object_pixels "$E2E_STILL" "$start_place"
    ((E2E_N <= ship_pixels / 4)) && ship_seen
}
e2e_step keydown --delay 0 Up
e2e_step_until 40 "Up held until the ship has left its start place" start_left
# Looked at as it was left: later an alien may wander in.
cp "$E2E_STILL" "$shots/start-left.ppm"
e2e_step keyup --delay 0 Up
locate_ship "after Up"
cp "$E2E_STILL" "$shots/after-up.ppm"
read -r x y <<<"$E2E_BOX"
e2e_check "Up moved the ship up the screen (now at y $y)" test "$y" -le 220
e2e_check "straight up: the ship kept its column (x $x)" test "$x" -eq "$E2E_SHIP_X"
e2e_object_pixels "$shots/start-left.ppm" "$start_place"
e2e_check "the start place is left to the background ($E2E_N pixels there)" \
    test "$E2E_N" -le $((ship_pixels / 4))
e2e_check "the ship does not move while paused" eval '! e2e_screen_changes 0.5'

# Without friction the ship drifts on after the key is released.
e2e_step
locate_ship "drifting"
cp "$E2E_STILL" "$shots/drift.ppm"
read -r _ y2 <<<"$E2E_BOX"
e2e_check "after the release it drifts on (from y $y to y $y2)" test "$y2" -ne "$y"

e2e_key p q
e2e_wait_until 20 "Q returns to the menu" e2e_menu_shown
e2e_key q
e2e_wait_exit 20
e2e_check "the game ends with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0
e2e_pass
