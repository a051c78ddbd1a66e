# Routines the benchmark scripts share; sourced by them, not run.

# The run time of a process so far, in microseconds: the scheduler's own
# count, summed over the process's threads.
cpu_us() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d", sum / 1000 }'
}

# Starts a private Xvfb with one screen of GEOMETRY (1920x1080x24 unless
# given) and any further server options; sets DISPLAY and xvfb_pid. The
# caller stops the server (kill "$xvfb_pid").
start_xvfb() {
    local geometry="${1:-1920x1080x24}"
    shift || true
    exec 3< <(Xvfb -displayfd 1 -screen 0 "$geometry" "$@" -nolisten tcp -noreset +extension MIT-SHM 2>/dev/null &
              echo "pid $!")
    read -r _ xvfb_pid <&3
    read -r display_number <&3
    export DISPLAY=":$display_number"
}

# Builds the probe bench/NAME.c as DIR/NAME (the X libraries each probe needs
# are known here) and prints its path.
build_probe() {
    local name="$1" dir="$2" libraries
    case "$name" in
        x-frame-probe) libraries="-lX11 -lXext -lXdamage -lXtst" ;;
        first-frame-probe) libraries="-lX11 -lXdamage" ;;
        pixel-floor) libraries="-lX11 -lXext" ;;
        *) echo "build_probe: no probe $name" >&2; return 1 ;;
    esac
    # shellcheck disable=SC2086
    cc -O2 -o "$dir/$name" "$(dirname "${BASH_SOURCE[0]}")/$name.c" $libraries && echo "$dir/$name"
}

# The EXIT trap of a script that runs a show (show_pid, when set) on its own
# Xvfb (xvfb_pid) with a work folder (work).
end_show_and_server() {
    [ -n "${show_pid:-}" ] && kill "$show_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}

# One start of PROGRAM [ARGUMENT...] through the first-frame probe PROBE
# (build_probe first-frame-probe): prints the milliseconds to its first frame
# (-1 when none came within the window) and the CPU milliseconds it has used
# at the window's end (every thread); then ends it and waits until it has.
# The window is 2 s unless first_frame_window says otherwise.
first_frame_and_cpu() {
    local probe="$1" window="${first_frame_window:-2}" started pid frame us left
    shift
    started=$(date +%s.%N)
    read -r pid frame < <("$probe" "$window" "$@")
    left=$(awk -v s="$started" -v n="$(date +%s.%N)" -v w="$window" 'BEGIN { l = w - (n - s); print (l > 0 ? l : 0) }')
    sleep "$left"
    us=$(cpu_us "$pid")
    kill -TERM "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null; do
        sleep 0.05
    done
    awk -v f="$frame" -v us="$us" 'BEGIN { printf "%.1f %.1f\n", f, us / 1e3 }'
}

# The arguments of a script that measures a build RUNS times, PAUSE seconds
# apart: [build folder] [seconds] [runs] [pause], each with a default (the
# build folder beside bench/, the DEFAULT_SECONDS and DEFAULT_PAUSE given,
# 3 runs). Sets root, build, seconds, runs and pause.
# Usage: timed_runs_arguments DEFAULT_SECONDS DEFAULT_PAUSE "$@"
timed_runs_arguments() {
    local default_seconds="$1" default_pause="$2"
    shift 2
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="$(cd "${1:-$root/build}" && pwd)"
    seconds="${2:-$default_seconds}"
    runs="${3:-3}"
    pause="${4:-$default_pause}"
}

# Stops the script NAME with a message when the saver or the window-host
# tool of the build is missing; sets saver and host_tool.
require_saver_and_host() {
    local name="$1" program
    saver="$build/nimbolo-saver"
    host_tool="$build/tests/nimbolo_window_host"
    for program in "$saver" "$host_tool"; do
        if [ ! -x "$program" ]; then
            echo "$name: $program is missing; build the targets nimbolo-saver and nimbolo_window_host" >&2
            exit 1
        fi
    done
}

# Writes a WIDTH x HEIGHT JPEG photo (4000 x 3000 unless given) to PATH: a
# diagonal gradient with sensor-like noise in bands, so that it decodes like a
# camera's photo rather than a flat picture.
make_photo() {
    local path="$1" width="${2:-4000}" height="${3:-3000}"
    python3 - "$width" "$height" <<'PYTHON' | cjpeg -quality 90 >"$path"
import random, sys
width, height = int(sys.argv[1]), int(sys.argv[2])
random.seed(25)
row_bytes = width * 3
gradient = int.from_bytes(bytes(x * 200 // row_bytes + (x % 3) * 20 for x in range(row_bytes)), "big")
noise = [int.from_bytes(bytes(b & 0x1F for b in random.randbytes(row_bytes)), "big") for _ in range(16)]
bands = [bytes(min(255, v * (64 + 12 * k) // 128) for v in range(256)) for k in range(16)]
out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (width, height))
for y in range(height):
    row = (gradient ^ noise[(y * 7) % 16]).to_bytes(row_bytes, "big")
    out.write(row.translate(bands[(y * 16) // height]))
PYTHON
}
