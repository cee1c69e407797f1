#!/usr/bin/env bash
# Runs a command on an X server of its own, an 800x600 Xvfb.
set -eu
source "$(dirname "$0")/../e2e/xvfb.sh"
scratch=$(mktemp -d)
trap 'kill "$XVFB_PID" 2>/dev/null; rm -rf "$scratch"' EXIT
start_xvfb 800 600 "$scratch/display" "$scratch/xvfb.log" || { echo "$0: $XVFB_ERROR" >&2; exit 1; }
"$@"
