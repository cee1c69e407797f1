#!/bin/sh
# Runs a command on an X server of its own, an 800x600 Xvfb, which is ready
# once it has written its display number.
set -eu
numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$numberFile"' EXIT
while [ ! -s "$numberFile" ]; do
    kill -0 $xvfb 2>/dev/null || { echo "$0: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
DISPLAY=":$(tr -d '[:space:]' <"$numberFile")" "$@"
