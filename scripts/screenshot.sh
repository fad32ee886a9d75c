#!/usr/bin/env bash
# Starts build/varnaline under Xvfb in a scratch working directory, waits for the window
# and saves a screenshot of the screen to /tmp/varnaline.png (or the path given).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline.png}"
wait_s="${VL_SCREENSHOT_WAIT:-3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mdata"
cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" & app=$!
    sleep "$2"
    import -window root "$3"
    kill "$app"
    wait "$app" 2>/dev/null || true
' _ "$root/build/varnaline" "$wait_s" "$out"
echo "screenshot: $out"
