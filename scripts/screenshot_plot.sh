#!/usr/bin/env bash
# Starts build/varnaline under Xvfb (1280x800) on one virtual serial port, opens the port and
# its terminal tab, turns the plot on and lets the device end send a sine and a square wave
# ("sin=... sq=..." lines, 50 a second), then saves a screenshot of the window with the
# pointer resting over the curves.
#   scripts/screenshot_plot.sh [out.png]
# Needs root, socat, xvfb-run, xdotool and ImageMagick's import (see tests/vserial).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline-plot.png}"
case "$out" in /*) ;; *) out="$root/$out" ;; esac
shim="$root/build/tests/vserial/libvl_tiocm_shim.so"
[[ -f $shim ]] && export VL_TIOCM_SHIM="$shim"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mdata"
printf '[{"id":"0123456789ab","com":"/dev/ttyV0","baud":115200,"db":8,"sb":1,"gap":5,"p":"None",' \
    >"$work/mdata/comList.jsn"
printf '"shex":false,"sreturn":false,"sstr":"","sloop":false,"sloopms":100,"sfile":false,' \
    >>"$work/mdata/comList.jsn"
printf '"sfilename":"","rhex":false,"rtimeflag":true,"showsend":false,"rsave":false,' \
    >>"$work/mdata/comList.jsn"
printf '"rfilename":"","aren":false,"arl":""}]' >>"$work/mdata/comList.jsn"
cd "$work"

# The 1024x576 window is centred at (128, 112): the card's connect button, then its name
# (which opens the tab), then the plot toggle in the terminal toolbar (after "保存").
"$root/tests/vserial/run_on_vports.sh" 1 -- xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    app_bin=$1 out=$2
    "$app_bin" & app=$!
    sleep 3
    xdotool mousemove 390 209 click 1
    sleep 0.5
    xdotool mousemove 190 209 click 1
    sleep 1
    xdotool mousemove "${VL_PLOT_TOGGLE_X:-638}" "${VL_PLOT_TOGGLE_Y:-544}" click 1
    sleep 0.5
    # The window list: "10 秒".
    xdotool mousemove 533 229 click 1
    sleep 0.5
    xdotool mousemove 533 258 click 1
    # A sine of 4 s and a square wave of 5 s, 50 lines a second.
    python3 -u -c "
import math, time, sys
n = 0
while True:
    t = n / 50.0
    sq = 1.0 if (t % 5.0) < 2.5 else -1.0
    sys.stdout.write(\"sin=%.4f sq=%.1f\r\n\" % (1.5 * math.sin(2 * math.pi * t / 4.0), sq))
    sys.stdout.flush()
    n += 1
    time.sleep(0.02)
" >"$VL_VPORT_PEER_0" & feed=$!
    sleep 14
    xdotool mousemove 900 330
    sleep 0.6
    import -window root "$out"
    kill "$feed" "$app"
    wait "$app" 2>/dev/null || true
' _ "$root/build/varnaline" "$out"
echo "screenshot: $out"
