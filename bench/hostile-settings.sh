#!/usr/bin/env bash
# Runs the real program (`nimbolo /S`) on a private 1920x1080 Xvfb for each
# hostile settings file and reports, for each, the time from the start to the
# first frame and the peak resident memory (VmHWM) just after it, against the
# goal: the first frame within 2 s, under 300 MB. Default settings run first
# as the baseline. The first frame is the first change of the screen, seen
# through XDamage by bench/first-frame-probe.c, that leaves a non-black pixel.
# Every case runs HOSTILE_RUNS times (3), the rounds HOSTILE_PAUSE seconds
# (60) apart; a case meets the goal only when every run meets it.
# Usage: bench/hostile-settings.sh [path to nimbolo] [case name...]
# Env: HOSTILE_TIMEOUT (seconds to wait for a first frame, default 30),
#      HOSTILE_GOAL_MS (2000), HOSTILE_GOAL_MB (300), HOSTILE_RUNS (3),
#      HOSTILE_PAUSE (60).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/nimbolo}
shift || true
program=$(realpath "$program")
timeout_s=${HOSTILE_TIMEOUT:-30}
goal_ms=${HOSTILE_GOAL_MS:-2000}
goal_mb=${HOSTILE_GOAL_MB:-300}
runs=${HOSTILE_RUNS:-3}
pause=${HOSTILE_PAUSE:-60}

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

probe="$work/first-frame-probe"
if ! cc -O2 -o "$probe" "$here/first-frame-probe.c" -lX11 -lXdamage; then
    echo "Could not build the first-frame probe (needs cc and the X11 and XDamage headers)." >&2
    exit 2
fi

# The settings file of each case, [nimbolo] section only; "|" separates lines.
declare -A cases
order=(defaults user-text-10mb font-size-32767 image-wildcards-root counts-32767 pictures-32767
    stars-32767 playspeed-32767 playspeed-minus-32768 font-size-minus-32768 cr-only-file line-ends-10mb
    line-feeds-50mb marks-8000 marks-32767)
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
cases[line-feeds-50mb]="@LF50"
# A letter under that many combining acute accents (U+0301), in five colours.
cases[marks-8000]="@MARKS8000"
cases[marks-32767]="@MARKS32767"

write_settings() {
    local file=$1 lines=$2
    mkdir -p "$(dirname "$file")"
    case "$lines" in
    "@CR") printf '[nimbolo]\rNumPics=75\rNumStars=200\rUserText=Carriage returns\r' >"$file" ;;
    "@LINES") { printf '[nimbolo]\rNumPics=75\r'; head -c 10485760 /dev/zero | tr '\0' '\r'; } >"$file" ;;
    "@LF50") { head -c 52428800 /dev/zero | tr '\0' '\n'; printf '[nimbolo]\nNumPics=75\n'; } >"$file" ;;
    "@MARKS"*)
        { printf '[nimbolo]\nRandColor=1\nUserText=a'; yes $'\xcc\x81' | tr -d '\n' | head -c $((2 * ${lines#@MARKS}));
            printf '\n'; } >"$file" ;;
    *"@10MB"*)
        { printf '[nimbolo]\nUserText='; head -c 10485760 /dev/zero | tr '\0' 'W'; printf '\n'; } >"$file" ;;
    *) printf '[nimbolo]\n%s\n' "${lines//|/$'\n'}" >"$file" ;;
    esac
}

[ $# -gt 0 ] && order=("$@")

# One start of the program with the case's settings; prints "first_frame_ms
# peak_mb stopped".
run_case() {
    local name=$1 config="$work/$1" pid elapsed_ms peak_kb stopped
    write_settings "$config/nimbolo/nimbolo.ini" "${cases[$name]}"
    read -r pid elapsed_ms < <(XDG_CONFIG_HOME="$config" "$probe" "$timeout_s" "$program" /S 2>>"$work/$name.log")
    peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null)
    # SIGTERM first, as a screen-saver host stops its saver; SIGKILL after 2 s.
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 20); do [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null || break; sleep 0.1; done
    stopped=SIGTERM
    if [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        stopped=SIGKILL
    fi
    # The probe's child: reaped when the probe ended; wait for it to go.
    for _ in $(seq 50); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
    echo "$elapsed_ms $(( ${peak_kb:-0} / 1024 )) $stopped"
}

declare -A times memory stops
for round in $(seq 1 "$runs"); do
    [ "$round" -gt 1 ] && sleep "$pause"
    for name in "${order[@]}"; do
        read -r ms mb how < <(run_case "$name")
        times[$name]="${times[$name]:-} $ms"
        memory[$name]="${memory[$name]:-} $mb"
        stops[$name]="${stops[$name]:-} $how"
    done
done

failures=0
printf '%-24s %-26s %-18s %-14s %s\n' case "first frame ms (per run)" "vs defaults" "peak MB" verdict
for name in "${order[@]}"; do
    read -r -a ms <<<"${times[$name]}"
    read -r -a mb <<<"${memory[$name]}"
    read -r -a base <<<"${times[defaults]:-}"
    verdict=met
    ratios=""
    for i in "${!ms[@]}"; do
        if [ "${ms[$i]}" -lt 0 ]; then
            verdict="FAIL: no frame within ${timeout_s} s"
        elif [ "${ms[$i]}" -gt "$goal_ms" ] || [ "${mb[$i]}" -ge "$goal_mb" ]; then
            [ "$verdict" = met ] && verdict="NOT met"
        fi
        # The default settings' time in the same round: on a loaded machine
        # the ratio says more than the absolute time.
        if [ -n "${base[$i]:-}" ] && [ "${base[$i]}" -gt 0 ] && [ "${ms[$i]}" -gt 0 ]; then
            ratios+="$(awk -v a="${ms[$i]}" -v b="${base[$i]}" 'BEGIN { printf "%.2f", a / b }') "
        fi
    done
    [ "${#ms[@]}" -lt 3 ] && verdict="no verdict, fewer than three runs"
    [ "$verdict" = met ] || failures=$((failures + 1))
    range=$(printf '%s\n' "${ms[@]}" | sort -n | sed -n '1p;$p' | paste -sd' ' | awk '{ printf "%s..%s", $1, $2 }')
    printf '%-24s %-26s %-18s %-14s %s (stopped by%s)\n' "$name" "${ms[*]} ($range)" "${ratios:--}" "${mb[*]}" \
        "$verdict" "${stops[$name]}"
done
echo "goal: first frame within $goal_ms ms and under $goal_mb MB in every one of $runs runs; $failures case(s) missed it"
[ "$failures" -eq 0 ]
