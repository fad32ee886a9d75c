#!/usr/bin/env bash
# Screenshots of the English interface under Xvfb, into a folder (default /tmp/varnaline-en):
# the built program started with "language": "en" in its config.jsn (en-program.png, and
# en-program-tooltip.png with the pointer on the add-port button), and the window in each
# state that ui.tst_english_window goes through (en-<state>.png: the terminal, every dialog,
# the port dialog with a network port, the script workbench after a run).
#   scripts/screenshot_english.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline-en}"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mdata"
printf '{"fileLog":"%s/testLog/S_%%S.log","fileJsLog":"","language":"en"}' "$work" \
    > "$work/mdata/config.jsn"
cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    app_bin=$1 out=$2
    "$app_bin" & app=$!
    # The window is up once xdotool finds it.
    for _ in $(seq 50); do xdotool search --name . >/dev/null 2>&1 && break; sleep 0.2; done
    sleep 1
    import -window root "$out/en-program.png"
    # The 1024x576 window is centred: the add-port button sits at (917, 142).
    xdotool mousemove 917 142; sleep 1.5
    import -window root "$out/en-program-tooltip.png"
    kill "$app"
    wait "$app" 2>/dev/null || true
' _ "$root/build/varnaline" "$out"
cd "$root"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
    VL_SOURCE_DIR="$root" VL_SCREENSHOT_DIR="$out" build/tests/tst_english_window >/dev/null
ls "$out"/en-*.png
