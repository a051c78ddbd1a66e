#!/usr/bin/env bash
# nimbolo /S on the two-monitor display (1920x1080 and 1280x1024 side by
# side, scripts/with-two-monitors.sh) at the default settings:
#   - the milliseconds from the start to the first frame on the screen
#     (XDamage, first-frame-probe.c; on Xinerama the root's damage covers the
#     first screen only, so this is the first monitor's first frame: the
#     second monitor's comes in the same pass of the show loop);
#   - the CPU the process uses over SECONDS once running, as a share of one
#     core (the scheduler's run time, /proc/<pid>/task/*/schedstat).
# Each is measured RUNS times, PAUSE seconds apart; every run is printed.
# Goal: CPU at most 2 % of a core in every run.
#   bench/monitors-cost.sh [build folder] [seconds] [runs] [pause]
#                                   (defaults: build, 20, 3 runs, 20 s apart)
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

timed_runs_arguments 20 20 "$@"

if [ -z "${NIMBOLO_MONITORS_COST_INSIDE:-}" ]; then
    export NIMBOLO_MONITORS_COST_INSIDE=1
    exec "$root/scripts/with-two-monitors.sh" "$0" "$build" "$seconds" "$runs" "$pause"
fi

work="$(mktemp -d /tmp/nimbolo-monitors-cost-XXXXXX)"
show_pid=""
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
probe=$(build_probe first-frame-probe "$work")
# No settings file anywhere: the defaults.
mkdir -p "$work/config" "$work/home"
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"


: >"$work/results"
for run in $(seq 1 "$runs"); do
    [ "$run" -gt 1 ] && sleep "$pause"
    read -r first cpu2 < <(first_frame_and_cpu "$probe" "$build/nimbolo" /S)
    sleep 1
    "$build/nimbolo" /S &
    show_pid=$!
    sleep 2
    before="$(cpu_us "$show_pid")"
    start_ns="$(date +%s%N)"
    sleep "$seconds"
    after="$(cpu_us "$show_pid")"
    end_ns="$(date +%s%N)"
    kill "$show_pid"
    wait "$show_pid" 2>/dev/null || true
    show_pid=""
    share="$(awk -v us=$(( after - before )) -v ns=$(( end_ns - start_ns )) 'BEGIN { printf "%.2f", 100 * us * 1000 / ns }')"
    echo "run $run: first frame $first ms, CPU 2 s after start $cpu2 ms; CPU over $seconds s: $share % of a core  (load $(cut -d' ' -f1-3 /proc/loadavg))"
    echo "$share" >>"$work/results"
    sleep 1
done
awk '{ if ($1 > 2) failed = 1 } END { print (failed ? "goal NOT met: above 2 % of a core in some run" : "goal met: at most 2 % of a core in every run") }' "$work/results"
