#!/usr/bin/env bash
# The full-screen show's CPU at the default settings with a 640 x 480 picture
# with its own transparency (a see-through field around an opaque disc with a
# soft edge) as the picture, on a private 1920 x 1080 Xvfb: the show's CPU
# time as a share of one core over SECONDS (20 unless given) after its
# start-up, read from /proc/<pid>/schedstat, and the X server's beside it.
# With "opaque" as KIND the same picture flies without its transparency (its
# field white), for comparison.
# Beside it, in the same server, the floor under any show that composes such
# frames in its own memory (bench/pixel-floor.c): a process that only
# blackens, copies and puts the same number of picture pixels per frame, as
# 15 opaque 185 x 103 pictures (the show's picture copies cover about 290,000
# pixels in about 1,550 rows a frame), at the show's frame rate.
# Usage: bench/picture-cpu.sh path/to/nimbolo [SECONDS] [KIND]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"

binary="$(realpath "$1")"
seconds="${2:-20}"
kind="${3:-alpha}"
work="$(mktemp -d)"
floor=$(build_probe pixel-floor "$work")
probe=$(build_probe x-frame-probe "$work")

start_xvfb
show_pid=""
trap end_show_and_server EXIT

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
# The show's frame rate, counted after its CPU (the count costs the server).
rate_seconds=5
frames=$("$probe" count "$rate_seconds")
kill -TERM "$show_pid" 2>/dev/null || true
wait "$show_pid" 2>/dev/null || true
show_pid=""

fps=$(( (frames + rate_seconds / 2) / rate_seconds ))
[ "$fps" -gt 0 ] || fps=38
"$floor" "$seconds" "$fps" 15 185 103 &
floor_pid=$!
sleep 1
floor_before=$(cpu_us "$floor_pid")
floor_start=$(date +%s.%N)
sleep $(awk -v s="$seconds" 'BEGIN { print s - 2 }')
floor_after=$(cpu_us "$floor_pid")
floor_end=$(date +%s.%N)
wait "$floor_pid" || true

awk -v s0="$show_before" -v s1="$show_after" -v x0="$server_before" -v x1="$server_after" \
    -v a="$start" -v b="$end" -v f0="$floor_before" -v f1="$floor_after" -v fa="$floor_start" \
    -v fb="$floor_end" -v fps="$fps" 'BEGIN {
    wall = (b - a) * 1e6
    show = 100 * (s1 - s0) / wall
    least = 100 * (f1 - f0) / ((fb - fa) * 1e6)
    printf "show CPU %.2f %% of a core over %.1f s (goal <= 2 %%: %s); X server %.2f %%\n",
           show, wall / 1e6, show <= 2 ? "met" : "MISSED", 100 * (x1 - x0) / wall
    printf "floor (copy and put only, %d fps) %.2f %% of a core; show / floor %.2f\n", fps, least,
           (least > 0 ? show / least : 0)
}'
