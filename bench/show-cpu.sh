#!/usr/bin/env bash
# The full-screen show's cost on a private 1920 x 1080 Xvfb, at the default
# settings:
#   - the show's CPU time as a share of the wall time over a run of SECONDS
#     (20 unless given) and its frame rate (a probe counts the frames through
#     XDamage), then the X server's CPU per frame over as many seconds more
#     without the probe, read from /proc/<pid>/schedstat of both processes
#     (the scheduler's own count of run time; the tick-sampled times in
#     /proc/<pid>/stat miss or overcount the short bursts a paced process runs
#     in);
#   - in the same run, the server's CPU per full-frame MIT-SHM put of the
#     screen, and the ratio of the two. The puts come at the show's measured
#     frame pace, as a show that sent whole frames would send them: a put into
#     a server that has been idle for a frame's time costs it over twice what
#     one of a back-to-back series does, and every frame of a paced show is
#     such a put. The back-to-back cost and its ratio are shown beside it;
#   - the time from a key press (sent through XTest) to the end of the show's
#     process at Playspeed 1, 70 and 100.
# Usage: bench/show-cpu.sh path/to/nimbolo [SECONDS]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

binary="$(realpath "$1")"
seconds="${2:-20}"
work="$(mktemp -d)"
probe=$(build_probe x-frame-probe "$work")

start_xvfb
show_pid=""
trap end_show_and_server EXIT

# Starts the show with the given settings file content; sets show_pid.
start_show() {
    rm -rf "$work/config"
    mkdir -p "$work/config/nimbolo"
    printf '%s' "$1" >"$work/config/nimbolo/nimbolo.ini"
    XDG_CONFIG_HOME="$work/config" "$binary" /S &
    show_pid=$!
}

stop_show() {
    kill -TERM "$show_pid" 2>/dev/null || true
    wait "$show_pid" 2>/dev/null || true
    show_pid=""
}

# The show at the default settings, measured after its start-up.
start_show ""
sleep 3
show_before=$(cpu_us "$show_pid")
server_before=$(cpu_us "$xvfb_pid")
start=$(date +%s.%N)
frames=$("$probe" count "$seconds")
end=$(date +%s.%N)
show_after=$(cpu_us "$show_pid")
server_after=$(cpu_us "$xvfb_pid")
# The probe's own damage tracking costs the server too: the server's CPU is
# read once more over as long a stretch without it (same show, same pace).
quiet_before=$(cpu_us "$xvfb_pid")
sleep "$seconds"
quiet_after=$(cpu_us "$xvfb_pid")
stop_show

wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')

# The server's cost of full-frame puts, in the same server: at the show's
# frame pace, then back to back.
paced_puts=$((frames > 0 ? frames / 4 : 100))
interval_ms=$(awk -v w="$wall" -v f="$frames" 'BEGIN { print (f > 0 ? w * 1000 / f : 26.7) }')
put_before=$(cpu_us "$xvfb_pid")
"$probe" put "$paced_puts" "$interval_ms"
put_after=$(cpu_us "$xvfb_pid")
burst_puts=300
burst_before=$(cpu_us "$xvfb_pid")
"$probe" put "$burst_puts"
burst_after=$(cpu_us "$xvfb_pid")

awk -v wall="$wall" -v f="$frames" \
    -v s=$((show_after - show_before)) -v x=$((server_after - server_before)) \
    -v p=$((put_after - put_before)) -v n="$paced_puts" -v b=$((burst_after - burst_before)) \
    -v m="$burst_puts" -v q=$((quiet_after - quiet_before)) 'BEGIN {
    show = s / 1e6; put = p / 1e3 / n; burst = b / 1e3 / m;
    probed = f > 0 ? x / 1e3 / f : 0;
    perFrame = f > 0 ? q / 1e3 / f : 0;
    ratio = put > 0 ? perFrame / put : 0;
    printf("show CPU      %.2f s over %.1f s wall = %.2f %%   (goal <= 5 %%: %s)\n", show, wall, show / wall * 100,
           (show / wall <= 0.05) ? "met" : "MISSED");
    printf("frame rate    %.1f fps (%d frames)\n", f / wall, f);
    printf("server CPU    %.3f ms per frame (%.3f ms with the frame probe attached)\n", perFrame, probed);
    printf("full-frame put %.3f ms at the show'"'"'s pace, %.3f ms back to back\n", put, burst);
    printf("              ratio %.3f (with the probe %.3f)   (goal <= 0.3: %s);", ratio,
           put > 0 ? probed / put : 0, (put > 0 && ratio <= 0.3) ? "met" : "MISSED");
    printf(" against back-to-back puts %.3f\n", burst > 0 ? perFrame / burst : 0);
}'

# Key press to the end of the show's process, at each speed, five times each.
presses=${NIMBOLO_KEY_PRESSES:-5}
for speed in 1 70 100; do
    times=()
    for _ in $(seq 1 "$presses"); do
        start_show "$(printf '[nimbolo]\nPlayspeed=%s\n' "$speed")"
        sleep 2
        ms=$("$probe" key "$show_pid")
        if [ "$ms" -lt 0 ]; then
            times+=(never)
            stop_show
            continue
        fi
        wait "$show_pid" 2>/dev/null || true
        show_pid=""
        times+=("$ms")
    done
    worst=$(printf '%s\n' "${times[@]}" | sort -n | tail -1)
    verdict=MISSED
    if [[ " ${times[*]} " != *" never "* ]] && [ "$worst" -le 100 ]; then
        verdict=met
    fi
    echo "Playspeed $speed: key press to end of show ${times[*]} ms (goal <= 100 ms every time: $verdict)"
done
