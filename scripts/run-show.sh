#!/usr/bin/env bash
# Starts the full-screen show. With a display it simply runs until the show
# ends; without one it runs the show on a virtual display for a few seconds,
# saves a screenshot and ends the show.
set -euo pipefail
binary="$1"
screenshot="${2:-screenshots/show.png}"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$binary" /S
fi

mkdir -p "$(dirname "$screenshot")"
NIMBOLO_FORCE_XVFB=1 "$(dirname "$0")/with-display.sh" bash -c '
    "$1" /S &
    pid=$!
    sleep "${NIMBOLO_RUN_SECONDS:-4}"
    import -window root "$2"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$binary" "$screenshot"
echo "The show ran on a virtual display; screenshot saved to $screenshot"
