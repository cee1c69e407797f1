#!/usr/bin/env bash
# The menu music reaches the audio output: SDL's disk audio driver writes the
# mixed samples to a file, which must not be silence.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

audio=$E2E_TMP/audio.raw
e2e_launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" SDL_DISKAUDIODELAY=20
e2e_wait_window
e2e_wait_until 20 "the menu on screen" e2e_menu_shown

# Non-zero bytes of the raw 16-bit samples written so far.
audible_bytes() { E2E_N=$(tr -d '\000' <"$audio" | wc -c); }
music_heard() {
    [[ -s "$audio" ]] || return 1
    audible_bytes
    ((E2E_N >= 20000))
}
e2e_wait_until 20 "the menu music in the audio output" music_heard
e2e_log "$(stat -c %s "$audio") bytes written, $E2E_N of them not silent"

# The mixer keeps running while the menu waits for keys.
size_before=$(stat -c %s "$audio")
audio_grown() { (($(stat -c %s "$audio") > size_before)); }
e2e_wait_until 20 "audio keeps flowing in the menu" audio_grown

e2e_check "the audio device opened without complaint" \
    test "$(grep -c '^Error opening audio: ' "$E2E_ERR")" -eq 0
e2e_key q
e2e_wait_exit 20
e2e_check "Q ends the game with status 0 (was $E2E_GAME_STATUS)" test "$E2E_GAME_STATUS" -eq 0
e2e_pass
