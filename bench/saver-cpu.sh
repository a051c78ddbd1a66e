#!/usr/bin/env bash
# CPU time of nimbolo-saver as a share of wall time: the default settings, a
# 1920 x 1080 window of another client, nice 10 as the hosts run it, on a
# private Xvfb. Also shows what the X server spent on the saver's frames.
#
# On a shared, loaded machine a process that never rests gets far less than a
# core at nice 10, so a low share alone proves nothing: a busy loop at nice 10
# runs beside the saver as the baseline, and the goal counts as met only when
# the saver stays within it while the baseline got at least 20 %.
#
#   bench/saver-cpu.sh [build folder] [seconds]     (defaults: build, 20)
#
# Goal: the saver's CPU time at most 5 % of the wall time.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
saver="$build/nimbolo-saver"
host_tool="$build/tests/nimbolo_window_host"
for program in "$saver" "$host_tool"; do
    if [ ! -x "$program" ]; then
        echo "saver-cpu: $program is missing; build the targets nimbolo-saver and nimbolo_window_host" >&2
        exit 1
    fi
done

if [ -z "${NIMBOLO_SAVER_CPU_INSIDE:-}" ]; then
    export NIMBOLO_SAVER_CPU_INSIDE=1 NIMBOLO_FORCE_XVFB=1 NIMBOLO_XVFB_SCREEN=1920x1080x24
    exec "$root/scripts/with-display.sh" "$0" "$build" "$seconds"
fi

ticks_per_second="$(getconf CLK_TCK)"
# utime + stime of a process, in clock ticks (fields 14 and 15 of its stat,
# counted after the command name, which may hold blanks).
cpu_ticks() {
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }"
    awk '{ print $12 + $13 }' <<<"$stat"
}

settings="$(mktemp -d /tmp/nimbolo-saver-cpu-XXXXXX)"
host_pid=""
saver_pid=""
busy_pid=""
cleanup() {
    [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null || true
    [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null || true
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
    rm -rf "$settings"
}
trap cleanup EXIT

# The host's window, full screen size; its id comes on its first line.
exec 4< <("$host_tool" --title "Saver CPU host" --size 1920x1080 & echo "$!"; wait)
read -r host_pid <&4
read -r window <&4

# The X server is the process listening on the display's socket.
display_number="${DISPLAY#*:}"
display_number="${display_number%%.*}"
xvfb_pid="$(ss -xlpH 2>/dev/null | grep -m1 "/tmp/.X11-unix/X$display_number " | sed -n 's/.*pid=\([0-9]*\).*/\1/p' || true)"
xvfb_start=0
[ -n "$xvfb_pid" ] && xvfb_start="$(cpu_ticks "$xvfb_pid")"

# No settings file: the defaults, as after installation.
XDG_CONFIG_HOME="$settings" nice -n 10 "$saver" --window-id "$window" &
saver_pid=$!
nice -n 10 bash -c 'while :; do :; done' &
busy_pid=$!
start_ns="$(date +%s%N)"
sleep "$seconds"
saver_ticks="$(cpu_ticks "$saver_pid")"
busy_ticks="$(cpu_ticks "$busy_pid")"
end_ns="$(date +%s%N)"
kill "$busy_pid"
wait "$busy_pid" 2>/dev/null || true
busy_pid=""
xvfb_ticks=0
[ -n "$xvfb_pid" ] && xvfb_ticks=$(( $(cpu_ticks "$xvfb_pid") - xvfb_start ))
kill "$saver_pid"
wait "$saver_pid" 2>/dev/null || true
saver_pid=""

# A busy saver gets less than a whole core on a loaded machine: the load
# average goes with the figures.
load="$(cut -d' ' -f1-3 /proc/loadavg)"
awk -v load="$load" -v b="$busy_ticks" -v s="$saver_ticks" -v x="$xvfb_ticks" -v hz="$ticks_per_second" -v ns=$(( end_ns - start_ns )) 'BEGIN {
    wall = ns / 1e9
    saver = 100 * s / hz / wall
    server = 100 * x / hz / wall
    busy = 100 * b / hz / wall
    ratio = busy > 0 ? saver / busy : 0
    verdict = busy < 20 ? "no verdict, the machine is too loaded" : (saver <= 5 ? "met" : "NOT met")
    printf "wall %.1f s  nimbolo-saver CPU %.2f s = %.1f %% of wall (goal <= 5 %%: %s)  busy-loop baseline %.1f %% (saver/baseline %.2f)  Xvfb %.1f %%  load %s\n",
           wall, s / hz, saver, verdict, busy, ratio, server, load
}'
