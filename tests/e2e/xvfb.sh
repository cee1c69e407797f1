# An X server of one's own: an Xvfb on a display nobody has, which says it
# is ready by writing the display's number. Sourced by lib.sh and by
# tests/bench/inXvfb.sh.

# Starts one WIDTHxHEIGHT, sets XVFB_PID and exports DISPLAY; on failure
# returns 1 with the reason in XVFB_ERROR. The number is written to
# NUMBER_FILE, the server's own output to LOG.
XVFB_PID=""
XVFB_ERROR=""
start_xvfb() { # width height number_file log
    local width=$1 height=$2 numberFile=$3 log=$4
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$numberFile" >"$log" 2>&1 &
    XVFB_PID=$!
    # A loaded machine may take seconds; none takes ten.
    local deadline=$((SECONDS + 10))
    while [[ ! -s "$numberFile" ]]; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null; then
            XVFB_ERROR="Xvfb did not start: $(cat "$log")"
            return 1
        fi
        if ((SECONDS > deadline)); then
            XVFB_ERROR="Xvfb gave no display number"
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$(tr -d '[:space:]' <"$numberFile")"
}
