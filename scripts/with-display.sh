#!/usr/bin/env bash
# Runs a command with an X display: the caller's own when it has one and
# NIMBOLO_FORCE_XVFB is unset, otherwise a private Xvfb server that is stopped
# when the command ends.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && [ -z "${NIMBOLO_FORCE_XVFB:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

geometry="${NIMBOLO_XVFB_SCREEN:-1920x1080x24}"
# More server options, split at blanks (-extension Present: a server without it).
read -r -a extra_options <<< "${NIMBOLO_XVFB_OPTIONS:-}"
# Xvfb picks a free display number itself and writes it to the given descriptor.
# -noreset: the server must not reset when its last client leaves (tests open
# and close connections one after another; a reset refuses new ones meanwhile).
exec 3< <(Xvfb -displayfd 1 -screen 0 "$geometry" -nolisten tcp -noreset +extension MIT-SHM "${extra_options[@]}" 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3 || true
if [ -z "${display_number:-}" ]; then
    echo "Could not start a virtual X display (Xvfb)." >&2
    exit 1
fi
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"
unset NIMBOLO_FORCE_XVFB
"$@"
