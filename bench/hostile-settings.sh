#!/usr/bin/env bash
# Runs the real program (`nimbolo /S`) on a private 1920x1080 Xvfb once per
# hostile settings file and reports, for each, the time from the start to the
# first frame (the first moment the screen shows a non-black pixel) and the
# peak resident memory (VmHWM) up to then, against the goal: the first frame
# within 2 s, under 300 MB. Default settings run first as the baseline.
# Usage: bench/hostile-settings.sh [path to nimbolo] [case name...]
# Env: HOSTILE_TIMEOUT (seconds to wait for a first frame, default 30),
#      HOSTILE_GOAL_MS (2000), HOSTILE_GOAL_MB (300).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/nimbolo}
shift || true
program=$(realpath "$program")
timeout_s=${HOSTILE_TIMEOUT:-30}
goal_ms=${HOSTILE_GOAL_MS:-2000}
goal_mb=${HOSTILE_GOAL_MB:-300}

if [ ! -x "$program" ]; then
    echo "No program at $program; build it first (make build)." >&2
    exit 2
fi
if [ -e "$(dirname "$program")/nimbolo.ini" ]; then
    echo "$(dirname "$program")/nimbolo.ini exists and would be read instead; move it away." >&2
    exit 2
fi

work=$(mktemp -d /tmp/nimbolo-hostile-XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -br: a black root, so that only the show's own drawing counts as a frame.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -br -nolisten tcp -noreset +extension MIT-SHM 2>/dev/null &
    echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3 || true
if [ -z "${display_number:-}" ]; then
    echo "Could not start Xvfb." >&2
    exit 1
fi
export DISPLAY=":$display_number"

# True when the root window shows any non-black pixel.
screen_drawn() {
    xwd -root -silent 2>/dev/null | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
if len(data) < 100:
    sys.exit(1)
header, ncolors = struct.unpack(">I", data[0:4])[0], struct.unpack(">I", data[76:80])[0]
sys.exit(0 if data[header + 12 * ncolors:].lstrip(b"\0") else 1)'
}

# The settings file of each case, [nimbolo] section only; "|" separates lines.
declare -A cases
order=(defaults user-text-10mb font-size-32767 image-wildcards-root counts-32767 pictures-32767
    stars-32767 playspeed-32767 playspeed-minus-32768 font-size-minus-32768 cr-only-file line-ends-10mb)
cases[defaults]=""
cases[user-text-10mb]="UserText=@10MB"
cases[font-size-32767]="UserFntSz=32767"
cases[image-wildcards-root]="IsImage=1|ImagePath=/|ImageName=*/*/*/*/*/*/*"
cases[counts-32767]="NumPics=32767|NumStars=32767"
cases[pictures-32767]="NumPics=32767"
cases[stars-32767]="NumStars=32767"
cases[playspeed-32767]="Playspeed=32767"
cases[playspeed-minus-32768]="Playspeed=-32768"
cases[font-size-minus-32768]="UserFntSz=-32768"
cases[cr-only-file]="@CR"
cases[line-ends-10mb]="@LINES"

write_settings() {
    local file=$1 lines=$2
    mkdir -p "$(dirname "$file")"
    case "$lines" in
    "@CR") printf '[nimbolo]\rNumPics=75\rNumStars=200\rUserText=Carriage returns\r' >"$file" ;;
    "@LINES") { printf '[nimbolo]\rNumPics=75\r'; head -c 10485760 /dev/zero | tr '\0' '\r'; } >"$file" ;;
    *"@10MB"*)
        { printf '[nimbolo]\nUserText='; head -c 10485760 /dev/zero | tr '\0' 'W'; printf '\n'; } >"$file" ;;
    *) printf '[nimbolo]\n%s\n' "${lines//|/$'\n'}" >"$file" ;;
    esac
}

[ $# -gt 0 ] && order=("$@")
failures=0
baseline_ms=
printf '%-24s %12s %8s %10s  %s\n' case first_frame_ms x_base peak_mb verdict
for name in "${order[@]}"; do
    config="$work/$name"
    write_settings "$config/nimbolo/nimbolo.ini" "${cases[$name]}"
    start=$(date +%s%N)
    XDG_CONFIG_HOME="$config" "$program" /S >"$work/$name.log" 2>&1 &
    pid=$!
    elapsed_ms=-1
    peak_kb=0
    while kill -0 "$pid" 2>/dev/null; do
        hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null)
        [ -n "$hwm" ] && peak_kb=$hwm
        if screen_drawn; then
            elapsed_ms=$((($(date +%s%N) - start) / 1000000))
            hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null)
            [ -n "$hwm" ] && peak_kb=$hwm
            break
        fi
        if [ $((($(date +%s%N) - start) / 1000000000)) -ge "$timeout_s" ]; then
            break
        fi
        sleep 0.05
    done
    # SIGTERM first, as a screen-saver host stops its saver; SIGKILL after 2 s.
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    stopped="ended on SIGTERM"
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        stopped="needed SIGKILL"
    fi
    wait "$pid" 2>/dev/null
    peak_mb=$((peak_kb / 1024))
    if [ "$elapsed_ms" -lt 0 ]; then
        verdict="FAIL: no frame within ${timeout_s} s"
    elif [ "$elapsed_ms" -gt "$goal_ms" ] || [ "$peak_mb" -ge "$goal_mb" ]; then
        verdict="FAIL"
    else
        verdict="ok"
    fi
    [ "$verdict" = ok ] || failures=$((failures + 1))
    # The default settings' time in the same run: on a loaded machine the
    # ratio says more than the absolute time.
    [ "$name" = defaults ] && [ "$elapsed_ms" -gt 0 ] && baseline_ms=$elapsed_ms
    ratio=-
    if [ -n "$baseline_ms" ] && [ "$elapsed_ms" -gt 0 ]; then
        ratio=$(awk -v a="$elapsed_ms" -v b="$baseline_ms" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '%-24s %12s %8s %10s  %s (%s)\n' "$name" "$elapsed_ms" "$ratio" "$peak_mb" "$verdict" "$stopped"
    # Let the screen go black again before the next case.
    for _ in $(seq 50); do screen_drawn || break; sleep 0.1; done
done
echo "goal: first frame within $goal_ms ms and under $goal_mb MB; $failures case(s) missed it"
[ "$failures" -eq 0 ]
