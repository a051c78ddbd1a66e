#!/usr/bin/env bash
# How long the program takes to end after a stop signal, in each situation a
# host can catch it in: a running show, a show still preparing (a picture of
# 4096 x 4096 pixels, which takes seconds to prepare; the signal goes as soon
# as the show's window exists, before any frame), a running preview, the
# setup dialog with its preview show. Each
# is measured RUNS times from the signal to the process's end; the goal is
# 500 ms in every run. The same process ended by SIGKILL is measured beside it
# as the floor the system itself takes.
#
# Usage: scripts/with-display.sh bench/stop_latency.sh build/nimbolo [RUNS]
set -euo pipefail

binary="$(realpath "${1:?usage: stop_latency.sh path/to/nimbolo [runs]}")"
runs="${2:-5}"
host="$(dirname "$binary")/tests/nimbolo_window_host"
goal_ms=500

home="$(mktemp -d /tmp/nimbolo-stop-XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/nimbolo"
settings="$home/nimbolo/nimbolo.ini"
normal=$'[nimbolo]\nNumPics=15\nUserText=ZEB\nUserColor=65280\nUserFntSz=48\nStarEnabl=-1\nNumStars=200\nIsImage=0\n'

# A black 4096 x 4096 picture of 24 bits (BMP, bottom-up rows).
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
big_picture() {
    local side=4096 bytes=$((4096 * 4096 * 3))
    {
        printf "BM$(le32 $((54 + bytes)))$(le32 0)$(le32 54)$(le32 40)$(le32 $side)$(le32 $side)"
        printf '\x01\x00\x18\x00'
        printf "$(le32 0)$(le32 $bytes)$(le32 2835)$(le32 2835)$(le32 0)$(le32 0)"
        head -c "$bytes" /dev/zero
    } >"$1"
}
big_picture "$home/big.bmp"
preparing=$'[nimbolo]\nNumPics=15\nIsImage=1\nImageName=big.bmp\nImagePath='"$home"$'/\nStarEnabl=-1\nNumStars=200\n'

# Waits (up to 30 s) until the command succeeds.
wait_until() {
    for _ in $(seq 1 300); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

show_visible() { xdotool search --onlyvisible --name '^Nimbolo$'; }
show_exists() { xdotool search --name '^Nimbolo$'; }
setup_visible() { xdotool search --onlyvisible --name '^Nimbolo Setup$'; }
no_show() { ! xdotool search --name '^Nimbolo'; }

# Starts the situation; sets pid (the process to signal) and host_pid.
start() {
    local situation="$1"
    host_pid=""
    case "$situation" in
    show)
        printf '%s' "$normal" >"$settings"
        XDG_CONFIG_HOME="$home" "$binary" /S >/dev/null 2>&1 &
        pid=$!
        wait_until show_visible
        ;;
    preparing)
        printf '%s' "$preparing" >"$settings"
        XDG_CONFIG_HOME="$home" "$binary" /S >/dev/null 2>&1 &
        pid=$!
        wait_until show_exists
        ;;
    preview)
        printf '%s' "$normal" >"$settings"
        "$host" --title "Display Properties" >"$home/host" &
        host_pid=$!
        wait_until test -s "$home/host"
        XDG_CONFIG_HOME="$home" "$binary" /P "$(head -1 "$home/host")" >/dev/null 2>&1 &
        pid=$!
        sleep 1.5
        ;;
    setup-preview)
        printf '%s' "$normal" >"$settings"
        XDG_CONFIG_HOME="$home" HOME="$home" "$binary" >/dev/null 2>&1 &
        pid=$!
        wait_until setup_visible
        local dialog
        dialog="$(setup_visible | head -1)"
        xdotool windowfocus --sync "$dialog" mousemove --window "$dialog" 207 167 click 1
        wait_until show_visible
        ;;
    esac
}

# Prints the milliseconds from the signal to the process's end.
measure() {
    local situation="$1" signal="$2" start_ms
    start "$situation"
    # A show still preparing is signalled at once; the others have settled.
    [ "$situation" = preparing ] || sleep 0.2
    start_ms=$((${EPOCHREALTIME/./} / 1000))
    if ! kill "-$signal" "$pid" 2>/dev/null; then
        echo "stop_latency: the $situation had ended before the signal" >&2
    fi
    # A program that does not end is killed after 10 s (and shows as such).
    (
        trap - EXIT
        sleep 10 && kill -KILL "$pid" 2>/dev/null
    ) &
    local guard=$!
    wait "$pid" 2>/dev/null || true
    echo $((${EPOCHREALTIME/./} / 1000 - start_ms))
    # SIGKILL: a guard ended before it dropped the EXIT trap it inherited
    # would otherwise run it and remove the work folder.
    kill -KILL "$guard" 2>/dev/null || true
    wait "$guard" 2>/dev/null || true
    if [ -n "$host_pid" ]; then
        kill "$host_pid" 2>/dev/null || true
        wait "$host_pid" 2>/dev/null || true
    fi
    # Until the server has let go of the windows, the next start would find
    # them and end at once as a second copy.
    wait_until no_show
}

missed=0
printf '%-14s %-8s %s\n' situation signal "milliseconds per run (min..max), goal <= $goal_ms"
for situation in show preparing preview setup-preview; do
    for signal in TERM KILL; do
        times=()
        for _ in $(seq 1 "$runs"); do
            measure "$situation" "$signal" >"$home/time"
            times+=("$(cat "$home/time")")
        done
        sorted=($(printf '%s\n' "${times[@]}" | sort -n))
        verdict=""
        if [ "$signal" = TERM ]; then
            verdict="met"
            if [ "${sorted[-1]}" -gt "$goal_ms" ]; then verdict="MISSED"; missed=1; fi
        fi
        printf '%-14s %-8s %s  (%s..%s) %s\n' "$situation" "SIG$signal" "${times[*]}" "${sorted[0]}" "${sorted[-1]}" "$verdict"
    done
done
exit "$missed"
