#!/usr/bin/env bash
# Starts build/varnaline under Xvfb (1280x800) in a scratch working directory, waits for
# the window and saves a screenshot of the screen.
#   scripts/screenshot.sh [out.png] [plain|tooltip|quit]
# "tooltip" rests the pointer on the add-port button first; "quit" presses the quit
# button so that the confirmation dialog is in the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline.png}"
mode="${2:-plain}"
wait_s="${VL_SCREENSHOT_WAIT:-3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mdata"
cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    app_bin=$1 wait_s=$2 out=$3 mode=$4
    "$app_bin" & app=$!
    sleep "$wait_s"
    # The 1024x576 window is centred: its top-left corner is at (128, 112).
    case "$mode" in
        tooltip) xdotool mousemove 917 142; sleep 1.5 ;;
        quit) xdotool mousemove 1123 142 click 1; sleep 1 ;;
    esac
    import -window root "$out"
    kill "$app"
    wait "$app" 2>/dev/null || true
' _ "$root/build/varnaline" "$wait_s" "$out" "$mode"
echo "screenshot: $out"
