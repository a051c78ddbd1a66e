#!/usr/bin/env bash
# Renders the software centres' screenshot (resources/metainfo/show.png, named
# in the AppStream metainfo) with the headless renderer of this build:
#   scripts/render-screenshot.sh [build folder]
set -euo pipefail
build="${1:-build}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$build/render_show" --set UserText=Nimbolo --set RandColor=-1 \
    --set NumStars=200 --set StarEnabl=-1 --set NumPics=30 --set UserFntSz=36 --set UserFntBd=True \
    --size 1280x720 --frames 90 --every 90 --seed 7 --out "$out/" >/dev/null
cp "$out/frame-0090.png" "$source_dir/resources/metainfo/show.png"
echo "resources/metainfo/show.png rendered"
