#!/usr/bin/env bash
# What a show costs before and around its first frame, on a private
# 1920 x 1080 Xvfb whose screen starts black, at the default settings:
#   - the milliseconds from the program's start to its first frame on the
#     screen (the first change of the root window, seen through XDamage, that
#     shows a pixel other than black);
#   - the CPU the program has used 2 s after its start (the scheduler's run
#     time, summed over all its threads: Qt's own threads count too).
# Each program runs RUNS times (3 unless given); every run is printed, then
# the verdict against the goals: nimbolo /S first frame <= 250 ms and CPU
# <= 80 ms, nimbolo-saver CPU <= 60 ms, in every run.
# With a BASELINE build, each run of a program is paired with a run of the
# baseline's program (first or second in turn), and each line adds the baseline's CPU and the ratio
# of the two (the machine's load changes between runs far more than within a
# pair); the verdict is on the build alone.
# Usage: bench/start-cost.sh path/to/build [RUNS] [path/to/baseline/build]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

build="$(realpath "$1")"
runs="${2:-3}"
baseline="${3:+$(realpath "$3")}"
kind="${4:-defaults}"
work="$(mktemp -d)"
probe=$(build_probe first-frame-probe "$work")

start_xvfb 1920x1080x24 -br
cleanup() {
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# No settings file anywhere: the defaults.
mkdir -p "$work/config" "$work/home"
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"

# Runs PROGRAM [ARGUMENT...] of the build RUNS times (each followed by the
# baseline's, when there is one); prints each run and the verdict.
measure() {
    local label="$1" frame_goal="$2" cpu_goal="$3" program="$4"
    shift 4
    local met=met line
    local base_cpu="" base_frame=""
    for run in $(seq 1 "$runs"); do
        # The pair's order alternates, so that neither side always runs first.
        if [ -n "$baseline" ] && [ $((run % 2)) -eq 0 ]; then
            read -r base_frame base_cpu < <(first_frame_and_cpu "$probe" "$baseline/$program" "$@")
        fi
        line=$(first_frame_and_cpu "$probe" "$build/$program" "$@")
        read -r frame cpu <<<"$line"
        if [ -n "$baseline" ] && [ $((run % 2)) -eq 1 ]; then
            read -r base_frame base_cpu < <(first_frame_and_cpu "$probe" "$baseline/$program" "$@")
        fi
        printf '%-16s run %d (%s, load %s): first frame %7.1f ms, CPU after %s s %6.1f ms' "$label" "$run" \
            "$(date +%T)" "$(cut -d' ' -f1 /proc/loadavg)" "$frame" "${first_frame_window:-2}" "$cpu"
        if [ -n "$baseline" ]; then
            awk -v c="$cpu" -v b="$base_cpu" 'BEGIN { printf "; baseline %6.1f ms, ratio %.2f", b, (b > 0 ? c / b : 0) }'
            awk -v f="$frame" -v b="$base_frame" \
                'BEGIN { printf "; baseline first frame %7.1f ms, ratio %.2f", b, (b > 0 ? f / b : 0) }'
        fi
        echo
        # The photo's goal: a third of the baseline's first frame.
        if [ "$frame_goal" = third ]; then
            frame_goal_now=$(awk -v b="$base_frame" 'BEGIN { print (b > 0 ? b / 3 : -1) }')
        else
            frame_goal_now="$frame_goal"
        fi
        if awk -v f="$frame" -v c="$cpu" -v fg="$frame_goal_now" -v cg="$cpu_goal" \
            'BEGIN { exit !((fg == "" || (f >= 0 && f <= fg)) && (cg == "" || c <= cg)) }'; then
            :
        else
            met=MISSED
        fi
        sleep 1
    done
    echo "$label: goals first frame ${frame_goal:-(none)} ms, CPU ${cpu_goal:-(none)} ms, every run: $met"
}

if [ "$kind" = photo ]; then
    if [ -z "$baseline" ]; then
        echo "start-cost.sh: the photo's goal is against a baseline build" >&2
        exit 2
    fi
    make_photo "$work/photo.jpg"
    mkdir -p "$work/config/nimbolo"
    printf '[nimbolo]\nIsImage=1\nImagePath=%s/\nImageName=photo.jpg\n' "$work" >"$work/config/nimbolo/nimbolo.ini"
    # A photo's first frame may take more than the usual 2 s on a busy
    # machine; the CPU is then read at the end of this window.
    first_frame_window=8
    measure "nimbolo /S photo" third "" nimbolo /S
    exit 0
fi
measure "nimbolo /S" 250 80 nimbolo /S
measure "nimbolo-saver" "" 60 nimbolo-saver --root
