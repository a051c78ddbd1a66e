#!/usr/bin/env bash
# The CPU of `nimbolo-saver --root` plus that of the X server, at Playspeed 70
# (the default) and 100 (the top), beside the stock hack `starfish -root`
# (package xscreensaver-data-extra, installed here through the project's
# dependency script), each for SECONDS on one private 1920 x 1080 Xvfb, one
# after the other, nice 10 as the hosts run them. Also the frames a second
# each put on the screen (XDamage, x-frame-probe).
#
# The CPU times are the scheduler's own count of run time, summed over the
# threads (bench-common.sh's cpu_us).
#
#   bench/pacing-cpu.sh [build folder] [seconds] [runs] [pause]
#                                   (defaults: build, 10, 3 runs, 120 s apart)
#
# Goals, in every run: saver + server at 100 at most twice that at 70, and
# both below starfish's saver + server.
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

timed_runs_arguments 10 120 "$@"
saver="$build/nimbolo-saver"
if [ ! -x "$saver" ]; then
    echo "pacing-cpu: $saver is missing; build the target nimbolo-saver" >&2
    exit 1
fi
"$root/scripts/install-deps.sh" test >/dev/null
starfish=/usr/libexec/xscreensaver/starfish
[ -x "$starfish" ] || starfish=/usr/lib/xscreensaver/starfish

work="$(mktemp -d /tmp/nimbolo-pacing-cpu-XXXXXX)"
show_pid=""
start_xvfb 1920x1080x24
trap end_show_and_server EXIT
probe="$(build_probe x-frame-probe "$work")"
while ! xdpyinfo >/dev/null 2>&1; do sleep 0.1; done

# One program for SECONDS after a second of warm-up: prints "cpu% frames/s",
# the program's and the server's CPU as a share of wall time together.
measure() {
    local program_us server_us start_ns end_ns frames
    XDG_CONFIG_HOME="$work" nice -n 10 "$@" &
    show_pid=$!
    sleep 1
    program_us="$(cpu_us "$show_pid")"
    server_us="$(cpu_us "$xvfb_pid")"
    start_ns="$(date +%s%N)"
    frames="$("$probe" count "$seconds")"
    end_ns="$(date +%s%N)"
    program_us=$(( $(cpu_us "$show_pid") - program_us ))
    server_us=$(( $(cpu_us "$xvfb_pid") - server_us ))
    kill "$show_pid"
    wait "$show_pid" 2>/dev/null || true
    show_pid=""
    awk -v p="$program_us" -v x="$server_us" -v ns=$(( end_ns - start_ns )) -v f="$frames" -v s="$seconds" \
        'BEGIN { wall = ns / 1e9; printf "%.2f %.2f %.1f %.1f\n", 100 * (p + x) / 1e6 / wall, 100 * p / 1e6 / wall, 100 * x / 1e6 / wall, f / s }'
}

for run in $(seq 1 "$runs"); do
    if [ "$run" -gt 1 ]; then
        sleep "$pause"
    fi
    read -r at70 saver70 server70 frames70 < <(measure "$saver" --root --speed 70)
    read -r at100 saver100 server100 frames100 < <(measure "$saver" --root --speed 100)
    read -r star starProgram starServer starFrames < <(measure "$starfish" -root)
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    printf 'run %d (%s, load %s): saver+X at 70 %.2f %% (saver %.2f, X %.2f, %.1f frames/s); at 100 %.2f %% (saver %.2f, X %.2f, %.1f frames/s); starfish+X %.2f %% (starfish %.2f, X %.2f, %.1f frames/s)\n' \
        "$run" "$(date -u +%H:%M:%S)" "$load" "$at70" "$saver70" "$server70" "$frames70" "$at100" "$saver100" \
        "$server100" "$frames100" "$star" "$starProgram" "$starServer" "$starFrames"
    echo "$at70 $at100 $star" >>"$work/results"
done

awk '
    { at70[NR] = $1; at100[NR] = $2; star[NR] = $3 }
    END {
        twice = "met"; below = "met"
        for (i = 1; i <= NR; ++i) {
            ratio = at70[i] > 0 ? at100[i] / at70[i] : 99
            low = i == 1 || ratio < low ? ratio : low
            high = i == 1 || ratio > high ? ratio : high
            if (ratio > 2) twice = "NOT met"
            if (at70[i] >= star[i] || at100[i] >= star[i]) below = "NOT met"
        }
        if (NR < 3) { twice = "no verdict, fewer than three runs"; below = twice }
        printf "saver+X at 100 / at 70 over %d runs: %.2f .. %.2f (goal <= 2 in every run: %s)\n", NR, low, high, twice
        printf "both below starfish+X in every run: %s\n", below
    }' "$work/results"
