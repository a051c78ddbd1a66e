#!/usr/bin/env bash
# Runs a command on an X display with two monitors side by side: a nested
# Xephyr server with Xinerama and two screens (1920x1080 and 1280x1024 unless
# NIMBOLO_MONITOR_SCREENS names others, e.g. "1024x768 800x600"), shown inside
# a private Xvfb. Both servers are stopped when the command ends. The command
# sees the nested server's DISPLAY. With NIMBOLO_MONITOR_RESIZABLE=1 the nested
# server has one screen whose size RandR can change (Xephyr -resizeable, up to
# 1600x1200, without Xinerama, which would turn RandR off).
set -euo pipefail

read -r -a screens <<< "${NIMBOLO_MONITOR_SCREENS:-1920x1080 1280x1024}"
screen_options=()
host_width=0
host_height=0
for s in "${screens[@]}"; do
    if [[ ! "$s" =~ ^([0-9]+)x([0-9]+)$ ]]; then
        echo "A monitor is given as WIDTHxHEIGHT, not \"$s\"." >&2
        exit 2
    fi
    screen_options+=(-screen "$s")
    host_width=$((host_width + BASH_REMATCH[1]))
    if [ "${BASH_REMATCH[2]}" -gt "$host_height" ]; then host_height=${BASH_REMATCH[2]}; fi
done

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Each server picks a free display number itself and writes it to the given
# descriptor once it accepts clients. -noreset: tests open and close
# connections one after another; a reset would refuse new ones meanwhile.
start_server() {
    local name="$1"
    shift
    local number
    exec 3< <("$@" -displayfd 1 -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
    read -r _ pid <&3
    pids+=("$pid")
    read -r number <&3 || true
    exec 3<&-
    if [ -z "${number:-}" ]; then
        echo "Could not start the $name X server." >&2
        exit 1
    fi
    server_display=":$number"
}

nested_options=(+xinerama "${screen_options[@]}")
if [ -n "${NIMBOLO_MONITOR_RESIZABLE:-}" ]; then
    nested_options=(-resizeable "${screen_options[0]}" "${screen_options[1]}")
    host_width=1600
    host_height=1200
fi

start_server "virtual (Xvfb)" Xvfb -screen 0 "${host_width}x${host_height}x24"
DISPLAY="$server_display" start_server "nested two-monitor (Xephyr)" \
    Xephyr "${nested_options[@]}" -no-host-grab +extension MIT-SHM
export DISPLAY="$server_display"
unset NIMBOLO_FORCE_XVFB
"$@"
