#!/usr/bin/env bash
# Installs the Debian packages Nimbolo needs, skipping the ones already
# present. Safe to run again at any time.
#
#   scripts/install-deps.sh build   what building the programs and the package needs
#   scripts/install-deps.sh run     the build set and what `make run` needs
#   scripts/install-deps.sh test    everything: the build set and what the tests,
#                                   benchmarks and fuzzers need (the default)
set -euo pipefail

set_name="${1:-test}"

# Building the programs and the Debian package.
build_packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools
    # picture files: the image plugins (WebP, TIFF, GIF, ICO...) and SVG's
    qt6-image-formats-plugins libqt6svg6
    libx11-dev libxext-dev libxdamage-dev libxtst-dev
    # monitors (RandR, Xinerama)
    libxrandr-dev libxinerama-dev
    # frames in step with the display (Present over XCB on Xlib's connection)
    libxcb-present-dev libx11-xcb-dev
    # the icon's bitmaps, dpkg-shlibdeps (dpkg-dev, file) for the package's dependencies
    librsvg2-bin dpkg-dev file
)

# `make run` without a display: a virtual one, and a screenshot of it.
run_packages=(xvfb x11-utils imagemagick fonts-dejavu-core)

# Running the tests, benchmarks and fuzzers.
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    # the compression bombs among the hostile test pictures
    zlib1g-dev
    xvfb xdotool x11-utils x11-apps imagemagick
    fonts-liberation fonts-dejavu-core
    clang-14 libclang-rt-14-dev
    # desktop-entry and XML checks, groff to check the manual pages
    desktop-file-utils libxml2-utils groff-base
    # The screen-saver hosts that the host tests run nimbolo-saver under, and
    # the X extensions' client libraries (RECORD, X-Resource) that watch it.
    xscreensaver xsecurelock libxtst-dev libxres-dev
    # what the pointer over the show window looks like (XFixes)
    libxfixes-dev
    # bench/saver-cpu.sh finds the X server's process by its socket (ss);
    # the photo benchmarks write their JPEG with cjpeg
    iproute2 libjpeg-turbo-progs
    # bench/pacing-cpu.sh measures the show beside a stock hack (starfish)
    xscreensaver-data-extra
    # The nested two-monitor X server the monitor tests run on
    # (scripts/with-two-monitors.sh); xrandr and xrdb (x11-xserver-utils)
    # change monitors and X resources in the tests.
    xserver-xephyr x11-xserver-utils
    # Messages in any script: a Chinese font and the colour emoji font for the
    # message tests (Arabic and Hebrew come with DejaVu Sans); fonts made by
    # two foundries, and a symbol and a dingbat font, for the font chooser's tests.
    fonts-wqy-microhei fonts-noto-color-emoji fonts-urw-base35
    # The package's checks: lintian, and the AppStream metainfo's validator.
    lintian appstream
    # A Wayland desktop: the show under weston's Xwayland (headless).
    weston xwayland
)

case "$set_name" in
build) packages=("${build_packages[@]}") ;;
run) packages=("${build_packages[@]}" "${run_packages[@]}") ;;
test) packages=("${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "Usage: $0 [build|run|test]" >&2
    exit 2
    ;;
esac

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
