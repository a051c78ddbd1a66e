#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Nimbolo need,
# skipping the ones already present. Safe to run again at any time.
set -euo pipefail

packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
    libx11-dev libxext-dev libxdamage-dev libxtst-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils x11-apps imagemagick
    fonts-liberation fonts-dejavu-core
    clang-14 libclang-rt-14-dev
    # Installation and the Debian package: desktop-entry and XML checks, the
    # icon's bitmaps, dpkg-shlibdeps (dpkg-dev, file) for the package's dependencies,
    # groff to check the manual pages.
    desktop-file-utils libxml2-utils librsvg2-bin dpkg-dev file groff-base
    # The screen-saver hosts that the host tests run nimbolo-saver under, and
    # the X extensions' client libraries (RECORD, X-Resource) that watch it.
    xscreensaver xsecurelock libxtst-dev libxres-dev
    # bench/saver-cpu.sh finds the X server's process by its socket (ss)
    iproute2
    # Pictures and messages in any script: the SVG image plugin (libqt6svg6),
    # a Chinese font and the colour emoji font for the message tests (Arabic
    # and Hebrew come with DejaVu Sans); fonts made by two foundries, and a
    # symbol and a dingbat font, for the font chooser's tests.
    libqt6svg6 fonts-wqy-microhei fonts-noto-color-emoji fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "Missing packages (${missing[*]}) and no root rights or sudo to install them." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
