#!/usr/bin/env bash
# Runs the real program (`nimbolo /S`) on a private 1920x1080 Xvfb with each
# hostile picture of the tests (tests/support/HostilePictures.h) and reports,
# for each, the time from the start to the first frame and the peak resident
# memory of the program and of its picture decoder, against the goal: the
# first frame (stars) within 3 s, the two together under 1.2 GB. A plain
# 48 x 36 PNG runs first as the baseline. The program's peak is its VmHWM
# after the first frame; the decoder's is its VmHWM, read every 10 ms while
# it runs (so a peak in its last moments may be missed). Every case runs
# HOSTILE_RUNS times (3), the rounds HOSTILE_PAUSE seconds (60) apart; a case
# meets the goal only when every run meets it.
# Usage: bench/hostile-pictures.sh [build folder] [case name...]
# Env: HOSTILE_TIMEOUT (seconds to wait for a first frame, 30), HOSTILE_RUNS
#      (3), HOSTILE_PAUSE (60).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
shift || true
program=$build/nimbolo
maker=$build/tests/nimbolo_hostile_pictures
timeout_s=${HOSTILE_TIMEOUT:-30}
runs=${HOSTILE_RUNS:-3}
pause=${HOSTILE_PAUSE:-60}
goal_ms=3000
goal_mb=1200

for needed in "$program" "$maker"; do
    if [ ! -x "$needed" ]; then
        echo "No program at $needed; build it first (make build, and the tests)." >&2
        exit 2
    fi
done
if [ -e "$build/nimbolo.ini" ]; then
    echo "$build/nimbolo.ini exists and would be read instead; move it away." >&2
    exit 2
fi

source "$here/bench-common.sh"
work=$(mktemp -d /tmp/nimbolo-hostile-pictures-XXXXXX)
trap end_show_and_server EXIT
# -br: a black root, so that only the show's own drawing counts as a frame.
start_xvfb 1920x1080x24 -br
probe=$(build_probe first-frame-probe "$work") || exit 2

declare -A pictures
order=(plain)
mkdir -p "$work/pictures"
"$maker" "$work/pictures" >"$work/list" 2>/dev/null || exit 1
while read -r name path; do
    pictures[$name]=$path
    order+=("$name")
done <"$work/list"
printf 'P3\n1 1\n255\n200 40 160\n' >"$work/pictures/plain.ppm"
pictures[plain]=$work/pictures/plain.ppm
[ $# -gt 0 ] && order=(plain "$@")

# The highest VmHWM, in kB, of the children of PID while it has them, until
# the file STOP exists.
watch_children() {
    local pid=$1 stop=$2 peak=0 kb child
    while [ ! -e "$stop" ]; do
        for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
            kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/"$child"/status 2>/dev/null)
            [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
        done
        sleep 0.01
    done
    echo "$peak"
}

# One start of the program with the case's picture; prints "first_frame_ms
# program_mb decoder_mb".
run_case() {
    local name=$1 config="$work/config-$1" pid ms program_kb decoder_kb out="$work/$1.out"
    mkdir -p "$config/nimbolo"
    printf '[nimbolo]\nIsImage=1\nImagePath=%s/\nImageName=%s\n' "$(dirname "${pictures[$name]}")" \
        "$(basename "${pictures[$name]}")" >"$config/nimbolo/nimbolo.ini"
    rm -f "$out" "$work/stop"
    XDG_CONFIG_HOME="$config" "$probe" "$timeout_s" "$program" /S >"$out" 2>>"$work/$name.log" &
    local probe_pid=$!
    while [ ! -s "$out" ] && kill -0 "$probe_pid" 2>/dev/null; do
        pid=$(pgrep -P "$probe_pid" | head -n 1)
        [ -n "$pid" ] && break
        sleep 0.005
    done
    decoder_kb=0
    if [ -n "${pid:-}" ]; then
        watch_children "$pid" "$work/stop" >"$work/decoder" &
        local watcher=$!
    fi
    wait "$probe_pid"
    read -r pid ms <"$out"
    program_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null)
    touch "$work/stop"
    [ -n "${watcher:-}" ] && wait "$watcher" && decoder_kb=$(cat "$work/decoder")
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
    echo "$ms $(( ${program_kb:-0} / 1024 )) $(( ${decoder_kb:-0} / 1024 ))"
}

declare -A times memory
for round in $(seq 1 "$runs"); do
    [ "$round" -gt 1 ] && sleep "$pause"
    for name in "${order[@]}"; do
        read -r ms program_mb decoder_mb < <(run_case "$name")
        times[$name]="${times[$name]:-} $ms"
        memory[$name]="${memory[$name]:-} $program_mb+$decoder_mb"
    done
done

failures=0
printf '%-28s %-28s %-30s %s\n' case "first frame ms (per run)" "peak MB program+decoder" verdict
for name in "${order[@]}"; do
    read -r -a ms <<<"${times[$name]}"
    read -r -a mb <<<"${memory[$name]}"
    verdict=met
    for i in "${!ms[@]}"; do
        total=$(( ${mb[$i]%+*} + ${mb[$i]#*+} ))
        if [ "${ms[$i]}" -lt 0 ]; then
            verdict="FAIL: no frame within ${timeout_s} s"
        elif [ "${ms[$i]}" -gt "$goal_ms" ] || [ "$total" -ge "$goal_mb" ]; then
            [ "$verdict" = met ] && verdict="NOT met"
        fi
    done
    [ "${#ms[@]}" -lt 3 ] && verdict="no verdict, fewer than three runs"
    [ "$verdict" = met ] || failures=$((failures + 1))
    range=$(printf '%s\n' "${ms[@]}" | sort -n | sed -n '1p;$p' | paste -sd' ' | awk '{ printf "%s..%s", $1, $2 }')
    printf '%-28s %-28s %-30s %s\n' "$name" "${ms[*]} ($range)" "${mb[*]}" "$verdict"
done
echo "goal: first frame within $goal_ms ms and program and decoder under $goal_mb MB in every one of $runs runs;" \
    "$failures case(s) missed it"
[ "$failures" -eq 0 ]
