#!/usr/bin/env bash
# The full-screen show's CPU at the default settings with a 640 x 480 picture
# with its own transparency (a see-through field around an opaque disc with a
# soft edge) as the picture, on a private 1920 x 1080 Xvfb: the show's CPU
# time as a share of one core over SECONDS (20 unless given) after its
# start-up, read from /proc/<pid>/schedstat, and the X server's beside it.
# With "opaque" as KIND the same picture flies without its transparency (its
# field white), for comparison.
# Usage: bench/picture-cpu.sh path/to/nimbolo [SECONDS] [KIND]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

binary="$(realpath "$1")"
seconds="${2:-20}"
kind="${3:-alpha}"
work="$(mktemp -d)"

start_xvfb
show_pid=""
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The picture, written as an 8-bit RGBA PNG.
python3 - "$work/logo.png" "$kind" <<'PYTHON'
import struct, sys, zlib
opaque = sys.argv[2] == "opaque"
width, height = 640, 480
rows = bytearray()
for y in range(height):
    rows.append(0)
    for x in range(width):
        d = (((x - 320) / 240.0) ** 2 + ((y - 240) / 180.0) ** 2) ** 0.5
        alpha = 255 if d < 0.98 else 0 if d > 1.0 else int(255 * (1.0 - d) / 0.02)
        if opaque:
            rows += bytes((200, 60, 40, 255) if alpha else (255, 255, 255, 255))
        else:
            rows += bytes((200, 60, 40, alpha) if alpha else (255, 255, 255, 0))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PYTHON


mkdir -p "$work/config/nimbolo"
[ "$kind" = message ] && : >"$work/config/nimbolo/nimbolo.ini" || printf '[nimbolo]\nIsImage=1\nImagePath=%s/\nImageName=logo.png\n' "$work" >"$work/config/nimbolo/nimbolo.ini"
XDG_CONFIG_HOME="$work/config" "$binary" /S &
show_pid=$!
# Its start-up (sprite preparation included) is left out.
sleep 3
show_before=$(cpu_us "$show_pid")
server_before=$(cpu_us "$xvfb_pid")
start=$(date +%s.%N)
sleep "$seconds"
end=$(date +%s.%N)
show_after=$(cpu_us "$show_pid")
server_after=$(cpu_us "$xvfb_pid")
kill -TERM "$show_pid" 2>/dev/null || true
wait "$show_pid" 2>/dev/null || true
show_pid=""

awk -v s0="$show_before" -v s1="$show_after" -v x0="$server_before" -v x1="$server_after" \
    -v a="$start" -v b="$end" 'BEGIN {
    wall = (b - a) * 1e6
    show = 100 * (s1 - s0) / wall
    printf "show CPU %.2f %% of a core over %.1f s (goal <= 2 %%: %s); X server %.2f %%\n",
           show, wall / 1e6, show <= 2 ? "met" : "MISSED", 100 * (x1 - x0) / wall
}'
