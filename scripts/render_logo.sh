#!/bin/sh
# Renders the program logo (assets/icons/logo.svg) into the raster image the title bar
# shows (assets/icons/logo.png, 128 x 128). Needs rsvg-convert (Debian package librsvg2-bin).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/assets/icons/logo.svg"
out="$root/assets/icons/logo.png"
size=${1:-128}

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "rsvg-convert not found: install the package librsvg2-bin" >&2
    exit 1
fi

rsvg-convert --width "$size" --height "$size" --format png --output "$out" "$src"
echo "wrote $out (${size}x${size})"
