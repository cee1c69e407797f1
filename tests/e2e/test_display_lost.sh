#!/usr/bin/env bash
# The display goes away in play (its X server killed): Xlib ends the game
# with status 1, and the game saves its table on the way out instead of
# waiting for ever on the gone server.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

rm -f "$E2E_SCORES"
e2e_launch
e2e_wait_window
e2e_wait_until 20 "the menu on screen" e2e_menu_shown
e2e_key s
e2e_wait_until 20 "play: the HUD texts in the top band" e2e_hud_shown

kill "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID"
E2E_XVFB_PID=""
e2e_log "the X server is gone"
e2e_wait_exit 20
e2e_check "the game ends with status 1 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 1
e2e_check "the table is saved on the way out: ten lines \"empty 0\"" \
    cmp -s "$E2E_SCORES" <(e2e_default_scores)
# Xlib words it by how the connection broke: "XIO: fatal IO error ... on X
# server", or "X connection to :N broken" when the write found it closed.
e2e_check "the error stream tells the connection to the display was lost" \
    grep -Eq 'on X server|X connection to .* broken' "$E2E_ERR"
e2e_pass
