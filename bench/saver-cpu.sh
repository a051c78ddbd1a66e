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
# The CPU times are the scheduler's own count of run time
# (/proc/<pid>/task/*/schedstat, summed over the threads): the tick-sampled
# times of /proc/<pid>/stat miss or overcount the short bursts a paced process
# runs in.
#
#   bench/saver-cpu.sh [build folder] [seconds] [runs] [pause]
#                                   (defaults: build, 20, 3 runs, 60 s apart)
#
# Goal: the saver's CPU time at most 5 % of the wall time in every run.
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

timed_runs_arguments 20 60 "$@"
require_saver_and_host saver-cpu

if [ -z "${NIMBOLO_SAVER_CPU_INSIDE:-}" ]; then
    export NIMBOLO_SAVER_CPU_INSIDE=1 NIMBOLO_FORCE_XVFB=1 NIMBOLO_XVFB_SCREEN=1920x1080x24
    exec "$root/scripts/with-display.sh" "$0" "$build" "$seconds" "$runs" "$pause"
fi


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

# One run: the saver from its start for SECONDS beside the busy loop. Prints
# one line and appends "saver% busy%" to $settings/results.
one_run() {
    local xvfb_start=0 xvfb_us=0 saver_us busy_us start_ns end_ns
    [ -n "$xvfb_pid" ] && xvfb_start="$(cpu_us "$xvfb_pid")"
    # No settings file: the defaults, as after installation.
    XDG_CONFIG_HOME="$settings" nice -n 10 "$saver" --window-id "$window" &
    saver_pid=$!
    nice -n 10 bash -c 'while :; do :; done' &
    busy_pid=$!
    start_ns="$(date +%s%N)"
    sleep "$seconds"
    saver_us="$(cpu_us "$saver_pid")"
    busy_us="$(cpu_us "$busy_pid")"
    end_ns="$(date +%s%N)"
    kill "$busy_pid"
    wait "$busy_pid" 2>/dev/null || true
    busy_pid=""
    [ -n "$xvfb_pid" ] && xvfb_us=$(( $(cpu_us "$xvfb_pid") - xvfb_start ))
    kill "$saver_pid"
    wait "$saver_pid" 2>/dev/null || true
    saver_pid=""

    # A busy saver gets less than a whole core on a loaded machine: the load
    # average goes with the figures.
    local load
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    awk -v run="$1" -v load="$load" -v b="$busy_us" -v s="$saver_us" -v x="$xvfb_us" -v ns=$(( end_ns - start_ns )) \
        -v results="$settings/results" 'BEGIN {
        wall = ns / 1e9
        saver = 100 * s / 1e6 / wall
        server = 100 * x / 1e6 / wall
        busy = 100 * b / 1e6 / wall
        ratio = busy > 0 ? saver / busy : 0
        printf "run %d: wall %.1f s  nimbolo-saver CPU %.3f s = %.2f %% of wall  busy-loop baseline %.1f %% (saver/baseline %.3f)  Xvfb %.1f %%  load %s\n",
               run, wall, s / 1e6, saver, busy, ratio, server, load
        printf "%f %f\n", saver, busy >> results
    }'
}

for run in $(seq 1 "$runs"); do
    if [ "$run" -gt 1 ]; then
        sleep "$pause"
    fi
    one_run "$run"
done

# The goal is met only when every run meets it; a run whose baseline got less
# than 20 % of a core says nothing.
awk -v runs="$runs" '
    { saver[NR] = $1; busy[NR] = $2 }
    END {
        low = 1e9; high = 0; verdict = "met"
        for (i = 1; i <= NR; ++i) {
            low = saver[i] < low ? saver[i] : low
            high = saver[i] > high ? saver[i] : high
            if (busy[i] < 20) verdict = "no verdict, the machine was too loaded in run " i
        }
        if (NR < 3) verdict = "no verdict, fewer than three runs"
        else if (verdict == "met" && high > 5) verdict = "NOT met"
        printf "nimbolo-saver CPU over %d runs: %.2f .. %.2f %% of wall (goal <= 5 %% in every run: %s)\n", NR, low, high, verdict
    }' "$settings/results"
