#!/usr/bin/env bash
# Redraws about.bmp, the About dialog's artwork: 191 x 77 pixels in the
# 16 colours of the standard VGA palette (4 bits per pixel). Needs ImageMagick 6
# and the Liberation fonts; the streaks come from a fixed seed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/stars.txt" <<'PY'
import math, random, sys
random.seed(7)
cx, cy = 95, 38
args = []
for _ in range(70):
    angle = random.uniform(0, 2 * math.pi)
    inner = random.uniform(4, 60)
    outer = inner * (1 + random.uniform(0.15, 0.5))
    colour = random.choice(['#808080', '#c0c0c0', '#ffffff', '#00ffff', '#c0c0c0'])
    args += ['-stroke', colour, '-draw', 'line %.1f,%.1f %.1f,%.1f' % (
        cx + inner * math.cos(angle), cy + inner * math.sin(angle) * 0.75,
        cx + outer * math.cos(angle), cy + outer * math.sin(angle) * 0.75)]
for _ in range(25):
    colour = random.choice(['#808080', '#ffffff', '#ffff00'])
    args += ['-fill', colour, '-stroke', 'none', '-draw',
             'point %.0f,%.0f' % (random.uniform(0, 191), random.uniform(0, 77))]
open(sys.argv[1], 'w').write('\n'.join(args) + '\n')
PY
mapfile -t stars <"$work/stars.txt"

palette=(black '#800000' '#008000' '#808000' '#000080' '#800080' '#008080' '#c0c0c0'
         '#808080' '#ff0000' '#00ff00' '#ffff00' '#0000ff' '#ff00ff' '#00ffff' '#ffffff')
points=()
for i in "${!palette[@]}"; do points+=(-fill "${palette[$i]}" -draw "point $i,0"); done
convert -size 16x1 xc:black "${points[@]}" "$work/palette.png"

convert -size 191x77 xc:black +antialias -strokewidth 1 "${stars[@]}" \
    -font Liberation-Sans-Bold-Italic -pointsize 31 -gravity center \
    -fill '#000080' -stroke none -annotate +3+0 'Nimbolo' \
    -fill '#0000ff' -annotate +2-1 'Nimbolo' \
    -fill '#ffff00' -annotate +0-3 'Nimbolo' \
    -pointsize 10 -font Liberation-Sans-Bold -fill '#00ffff' -gravity south -annotate +0+3 'WARP-FIELD SCREEN SAVER' \
    "$work/art.png"
convert "$work/art.png" +dither -remap "$work/palette.png" -type Palette -colors 16 BMP3:"$here/about.bmp"
