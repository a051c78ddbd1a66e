#!/usr/bin/env bash
# CPU time of nimbolo-saver while nobody can see its window: the show of the
# heavy case (Playspeed 100, 75 copies of the message) in a 1280 x 720 window
# of another client on a private Xvfb, drawing first, then for SECONDS with
# its window unmapped, and for SECONDS with it covered by another window.
# The run time is the scheduler's own count (/proc/<pid>/task/*/schedstat),
# given in ticks of 10 ms.
#
#   bench/saver-unseen-cpu.sh [build folder] [seconds] [runs] [pause]
#                                   (defaults: build, 10, 3 runs, 30 s apart)
#
# Goal: at most 2 ticks (20 ms) in every run, unmapped and covered.
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

timed_runs_arguments 10 30 "$@"
require_saver_and_host saver-unseen-cpu
if ! command -v xdotool >/dev/null; then
    echo "saver-unseen-cpu: xdotool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

if [ -z "${NIMBOLO_UNSEEN_CPU_INSIDE:-}" ]; then
    export NIMBOLO_UNSEEN_CPU_INSIDE=1 NIMBOLO_FORCE_XVFB=1 NIMBOLO_XVFB_SCREEN=1920x1080x24
    exec "$root/scripts/with-display.sh" "$0" "$build" "$seconds" "$runs" "$pause"
fi


settings="$(mktemp -d /tmp/nimbolo-unseen-cpu-XXXXXX)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$settings"
}
trap cleanup EXIT
mkdir -p "$settings/nimbolo"
printf '[nimbolo]\nPlayspeed=100\nNumPics=75\n' >"$settings/nimbolo/nimbolo.ini"

# A window of another client; its id comes on its first line.
start_window() {
    local fd
    exec {fd}< <("$host_tool" --title "$1" --size "$2" & echo "$!"; wait)
    read -r pid <&"$fd"
    read -r window <&"$fd"
    pids+=("$pid")
    echo "$window"
}

host="$(start_window "Unseen CPU host" 1280x720)"
cover="$(start_window "Unseen CPU cover" 1400x800)"
xdotool windowunmap --sync "$cover"
xdotool windowmove --sync "$host" 0 0 || true

# Ticks the saver runs in SECONDS from now.
ticks_over() {
    local before after
    before="$(cpu_us "$1")"
    sleep "$seconds"
    after="$(cpu_us "$1")"
    awk -v us=$(( after - before )) 'BEGIN { printf "%.2f", us / 10000 }'
}

: >"$settings/results"
for run in $(seq 1 "$runs"); do
    [ "$run" -gt 1 ] && sleep "$pause"
    xdotool windowmap --sync "$host"
    XDG_CONFIG_HOME="$settings" nice -n 10 "$saver" --window-id "$host" &
    saver_pid=$!
    pids+=("$saver_pid")
    # Drawing first, prepared and paced.
    sleep 3
    drawing="$(ticks_over "$saver_pid")"
    xdotool windowunmap --sync "$host"
    sleep 1
    unmapped="$(ticks_over "$saver_pid")"
    xdotool windowmap --sync "$host"
    xdotool windowmap --sync "$cover"
    xdotool windowmove --sync "$cover" 0 0 || true
    xdotool windowraise "$cover"
    sleep 1
    covered="$(ticks_over "$saver_pid")"
    xdotool windowunmap --sync "$cover"
    kill "$saver_pid"
    wait "$saver_pid" 2>/dev/null || true
    echo "run $run: ticks in $seconds s: drawing $drawing, unmapped $unmapped, covered $covered  (load $(cut -d' ' -f1-3 /proc/loadavg))"
    echo "$unmapped $covered" >>"$settings/results"
done

awk '
    { if ($1 > 2 || $2 > 2) failed = 1 }
    END { print (failed ? "goal NOT met: more than 2 ticks hidden in some run" : "goal met: at most 2 ticks hidden in every run") }
' "$settings/results"
