#!/usr/bin/env bash
# The memory of a photo show: nimbolo /S with a 4000 x 3000 JPEG as the
# picture (IsImage=1, the other settings at their defaults) on three desktops:
#   one        a 1920 x 1080 Xvfb;
#   two-equal  two 1920 x 1080 monitors (Xephyr with Xinerama);
#   pair       1920 x 1080 beside 1280 x 1024 (Xephyr with Xinerama).
# For each, RUNS starts (3 unless given), PAUSE seconds apart (60 unless
# given): the resident memory 6 s after the start (VmRSS) and the peak over
# the process's life, its preparation included (VmHWM), from /proc. Every run
# is printed, then the verdict: resident at most 100, 120 and 180 MB, and the
# peak at most 1.3 times the resident memory, in every run.
# Usage: bench/photo-memory.sh [build folder] [runs] [pause] [desktop...]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-3}"
pause="${3:-60}"
shift $(($# < 3 ? $# : 3))
desktops=("$@")
[ ${#desktops[@]} -eq 0 ] && desktops=(one two-equal pair)

# One start on the display already set: prints the resident and peak MB.
if [ -n "${NIMBOLO_PHOTO_MEMORY_RUN:-}" ]; then
    XDG_CONFIG_HOME="$NIMBOLO_PHOTO_MEMORY_RUN/config" HOME="$NIMBOLO_PHOTO_MEMORY_RUN/home" "$build/nimbolo" /S &
    pid=$!
    sleep 6
    awk '/^VmRSS:/ { rss = $2 } /^VmHWM:/ { hwm = $2 } END { printf "%.1f %.1f\n", rss / 1024, hwm / 1024 }' \
        "/proc/$pid/status"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    exit 0
fi

work="$(mktemp -d /tmp/nimbolo-photo-memory-XXXXXX)"
trap 'rm -rf "$work"' EXIT
make_photo "$work/photo.jpg"
mkdir -p "$work/config/nimbolo" "$work/home"
printf '[nimbolo]\nIsImage=1\nImagePath=%s/\nImageName=photo.jpg\n' "$work" >"$work/config/nimbolo/nimbolo.ini"

verdict=met
for desktop in "${desktops[@]}"; do
    case "$desktop" in
    one) goal=100 ;;
    two-equal) goal=120 ;;
    pair) goal=180 ;;
    *) echo "photo-memory.sh: no desktop $desktop (one, two-equal, pair)" >&2; exit 2 ;;
    esac
    for run in $(seq 1 "$runs"); do
        [ "$run" -gt 1 ] && sleep "$pause"
        load="$(cut -d' ' -f1-3 /proc/loadavg)"
        case "$desktop" in
        one)
            line=$(
                start_xvfb 1920x1080x24
                NIMBOLO_PHOTO_MEMORY_RUN="$work" "$0" "$build"
                kill "$xvfb_pid"
            )
            ;;
        two-equal)
            line=$(NIMBOLO_MONITOR_SCREENS="1920x1080 1920x1080" NIMBOLO_PHOTO_MEMORY_RUN="$work" \
                "$root/scripts/with-two-monitors.sh" "$0" "$build")
            ;;
        pair)
            line=$(NIMBOLO_MONITOR_SCREENS="1920x1080 1280x1024" NIMBOLO_PHOTO_MEMORY_RUN="$work" \
                "$root/scripts/with-two-monitors.sh" "$0" "$build")
            ;;
        esac
        read -r resident peak <<<"$line"
        ratio=$(awk -v r="$resident" -v p="$peak" 'BEGIN { printf "%.2f", (r > 0 ? p / r : 0) }')
        echo "$desktop run $run ($(date '+%F %T'), load $load): resident after 6 s $resident MB, peak $peak MB, peak/resident $ratio"
        if ! awk -v r="$resident" -v q="$ratio" -v g="$goal" 'BEGIN { exit !(r > 0 && r <= g && q <= 1.3) }'; then
            verdict=MISSED
        fi
    done
    echo "$desktop: goals resident <= $goal MB and peak <= 1.3 x resident, every run: $verdict"
    verdict=met
done
