#!/usr/bin/env bash
# A whole game, played with real keys on a fixed clock: the splash, the HUD,
# a shot, a pause, Q and a new game in which the aliens win; GAME OVER, the
# high score, the table on screen and in the file, and the file read back by
# the next run.
#
# Set QUARVEX_E2E_SCREENSHOT=<file> to keep a screenshot of the play.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
shots=$E2E_TMP/shots

# Ten negative scores: whatever the game reaches enters at the top.
names=(a b c d e f g h i j)
for i in $(seq 0 9); do echo "${names[i]} -$((i + 1))"; done >"$E2E_SCORES"

e2e_launch
e2e_wait_window
e2e_wait_until 20 "the menu on screen" e2e_menu_shown
e2e_key h
e2e_wait_until 20 "the table read from the file" e2e_table_shown
cp "$shots/table.ppm" "$shots/table-before.ppm"
e2e_key Escape
e2e_wait_until 20 "back to the menu" e2e_menu_shown

# --- play -----------------------------------------------------------------------
e2e_start_play p
# "Health: 100%" in white at (0,0): once the health falls below 100 the text
# is a digit shorter, whatever else passes the top band.
health_text=200x22+0+0
health_text_width() { # screenshot; sets E2E_N to the width, 0 when there is no text
    e2e_colour_box "$1" "$health_text" "$E2E_WHITE"
    local x y w h
    read -r x y w h <<<"$E2E_BOX"
    E2E_N=$((${w:-0} > 0 ? x + w : 0))
}
health_text_width "$shots/play.ppm"
full_health_width=$E2E_N
e2e_check "the health text at the start ($full_health_width pixels wide)" test "$full_health_width" -ge 60

# A shot: the bullet leaves the ship's middle (339,259) straight up, 9 pixels
# a frame, and is above the ship in a frame or two.
above_ship=16x208+331+30
e2e_wait_paused "the frame before the shot"
cp "$E2E_STILL" "$shots/before-fire.ppm"
e2e_cut_ship "$shots/before-fire.ppm"
e2e_object_pixels "$shots/before-fire.ppm" "$above_ship"
before=$E2E_N
bullet_above_ship() {
    e2e_object_pixels "$E2E_STILL" "$above_ship"
    ((E2E_N >= before + 8))
}
e2e_step key --delay 0 space
e2e_step_until 10 "Space: a bullet flies up from the ship" bullet_above_ship
cp "$E2E_STILL" "$shots/after-fire.ppm"
e2e_log "$before, then $E2E_N pixels above the ship"

# That frozen frame is a picture of real play: ship, aliens, bullet and HUD.
# The recoil has moved the ship down its column a little. After a hit (an
# alien's bullet) the ship shows every other frame only: a step or two more
# brings it in sight.
ship_column=40x480+$E2E_SHIP_X+0
ship_seen() { e2e_find_ship "$E2E_STILL" "$ship_column"; }
e2e_step_until 4 "the ship in sight after the shot" ship_seen
cp "$E2E_STILL" "$shots/after-fire.ppm"
read -r ship_x ship_y <<<"$E2E_BOX"
e2e_object_pixels "$shots/after-fire.ppm" "40x48+$ship_x+$ship_y"
ship_pixels=$E2E_N
e2e_object_pixels "$shots/after-fire.ppm" 640x420+0+30
e2e_check "the ship and the aliens are on the playfield ($ship_pixels of $E2E_N pixels are the ship's)" \
    test "$ship_pixels" -ge 150 -a "$E2E_N" -ge $((ship_pixels + 3 * 150))
e2e_colour_excess "$shots/after-fire.ppm" 150x22+0+0 "$E2E_WHITE"
e2e_check "the HUD is on it" test "$E2E_N" -ge 40
if [[ -n "${QUARVEX_E2E_SCREENSHOT:-}" ]]; then
    "$E2E_CONVERT" "$shots/after-fire.ppm" "png:$QUARVEX_E2E_SCREENSHOT" ||
        e2e_fail "cannot write $QUARVEX_E2E_SCREENSHOT"
    e2e_log "play screenshot kept as $QUARVEX_E2E_SCREENSHOT"
fi

# The shot was taken in a pause: the screen holds still until P again.
e2e_check "paused: the screen holds still" eval '! e2e_screen_changes 0.7'

# The recoil of the shot has the ship drifting, and a drifting ship takes the
# aliens up to three times as long to catch as one at rest. Q in the frame play
# resumes in, then S: a new game at level 1 with the ship at rest in the middle,
# the score kept.
xdotool key --delay 0 p q || e2e_fail "xdotool: P and Q"
e2e_wait_until 20 "Q in play: back to the menu" e2e_menu_shown
e2e_start_play p

# --- the aliens win ---------------------------------------------------------------
# No more input. Each hit costs health, shown in the HUD, until GAME OVER: white
# text at (205,200) on the bare background, the HUD gone, for a second; then the
# high-score message below it for three, then the menu. Those seconds are
# recorded and looked at once the menu is back. A cleared wave shows "Level N"
# on the bare background too; the text's box tells them apart: that one starts
# at (250,210), and up to level 100 it is under 220 pixels wide where
# "GAME OVER" takes some 260.
game_over_text=380x90+160+170
game_over_min_width=240
game_over_shown() { # image
    local x y w h
    e2e_text_at "$1" "$game_over_text" "$E2E_WHITE" 205 200 1500 || return 1
    read -r x y w h <<<"$E2E_BOX"
    ((w >= game_over_min_width)) || return 1
    e2e_diff_count "$1" "$E2E_BACKGROUND_REF" 2% 640x30+0+0
    ((E2E_N <= 5))
}
health_changed=0
back_at_menu() {
    e2e_menu_shown && return 0
    if ((health_changed == 0)); then
        health_text_width "$shots/poll.ppm"
        if ((E2E_N > 0 && E2E_N <= full_health_width - 6)); then
            health_changed=1
            e2e_log "the health text has shrunk to $E2E_N pixels: the ship was hit"
        fi
    fi
    return 1
}
e2e_record_start
e2e_resume
E2E_POLL_GAP=0.5 e2e_wait_until 180 "the game ends and returns to the menu" back_at_menu
e2e_record_stop
e2e_check "the HUD showed the health falling before the end" test "$health_changed" -eq 1

# Back from the menu through the recording: the screenshots that show GAME
# OVER, the latest of them with the high-score message.
recorded=$shots/recorded.ppm
game_over_frames=0
for ((i = ${#E2E_FRAMES[@]} - 1; i >= 0; i--)); do
    e2e_recorded_frame "${E2E_FRAMES[i]}" "$recorded"
    if game_over_shown "$recorded"; then
        ((game_over_frames > 0)) || cp "$recorded" "$shots/high-score.ppm"
        cp "$recorded" "$shots/game-over.ppm"
        game_over_frames=$((game_over_frames + 1))
    elif ((game_over_frames > 0)); then
        break
    fi
done
e2e_check "\"GAME OVER\" on the background, the HUD gone ($game_over_frames screenshots)" \
    test "$game_over_frames" -gt 0
e2e_check_text_at '"GAME OVER" in white at (205,200)' "$shots/game-over.ppm" "$game_over_text" \
    "$E2E_WHITE" 205 200 1500
e2e_check_text_at '"You have achieved a high score!" in white at (195,300)' \
    "$shots/high-score.ppm" 400x45+150+280 "$E2E_WHITE" 195 300 400
e2e_diff_count "$shots/high-score.ppm" "$shots/game-over.ppm" 2% 640x290+0+0
e2e_check "GAME OVER stays on screen above it" test "$E2E_N" -eq 0

# --- the table after the game -----------------------------------------------------
e2e_key h
e2e_wait_until 20 "the table after the game" e2e_table_shown
cp "$shots/table.ppm" "$shots/table-after.ppm"
# Every score has moved: the new one on top, each old one a row down.
for row in $(seq 0 9); do
    e2e_diff_count "$shots/table-before.ppm" "$shots/table-after.ppm" 2% "640x40+0+$((45 + 40 * row))"
    e2e_check "row $row shows another score than before the game" test "$E2E_N" -gt 0
done
e2e_diff_count "$shots/table-before.ppm" "$shots/table-after.ppm" 2% 640x30+0+0
e2e_check "the title stays as it was" test "$E2E_N" -eq 0
e2e_key Escape
e2e_wait_until 20 "back to the menu" e2e_menu_shown
e2e_key q
e2e_wait_exit 20
e2e_check "Q ends the game with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0

# The file: the new score at the top beside the name that was there, the old
# scores one place down, every name where it was.
mapfile -t lines <"$E2E_SCORES"
e2e_log "score file: ${lines[*]}"
e2e_check "the score file holds ten lines" test "${#lines[@]}" -eq 10
# Only removed aliens score, 100 each.
e2e_check "its first line is \"a\" and the score reached (${lines[0]})" \
    eval '[[ "${lines[0]}" =~ ^a\ (0|[1-9][0-9]*00)$ ]]'
for i in $(seq 1 9); do
    e2e_check "line $((i + 1)) is \"${names[i]} -$i\"" test "${lines[i]}" = "${names[i]} -$i"
done

# The next run reads the file back and shows the very same table.
e2e_launch
e2e_wait_window
e2e_wait_until 20 "the menu of the next run" e2e_menu_shown
e2e_key h
e2e_wait_until 20 "the table of the next run" e2e_table_shown
e2e_diff_count "$shots/table-after.ppm" "$shots/table.ppm" 0
e2e_check "the next run shows the table the last one showed ($E2E_N pixels differ)" test "$E2E_N" -eq 0
e2e_key Escape q
e2e_wait_exit 20
e2e_check "the next run ends with status 0" test "$E2E_GAME_STATUS" -eq 0
e2e_pass
