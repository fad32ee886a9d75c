#!/usr/bin/env bash
# Starts build/varnaline under Xvfb (1280x800) on one virtual serial port, with two port
# entries in a prepared mdata/comList.jsn: /dev/ttyV0 (the virtual port) and /dev/ttyUSB0
# (no such device). It opens /dev/ttyV0 by clicking its card's connect button, lets the
# device end send lines, and saves a screenshot while the traffic runs.
#   scripts/screenshot_ports.sh [out.png] [plain|tooltip|dialog]
# "tooltip" rests the pointer on the open port's connect button before the picture;
# "dialog" presses the closed port's settings button, so the edit dialog is in it.
# Needs root, socat, xvfb-run, xdotool and ImageMagick's import (see tests/vserial).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline-ports.png}"
mode="${2:-plain}"
wait_s="${VL_SCREENSHOT_WAIT:-3}"
case "$out" in /*) ;; *) out="$root/$out" ;; esac
shim="$root/build/tests/vserial/libvl_tiocm_shim.so"
[[ -f $shim ]] && export VL_TIOCM_SHIM="$shim"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mdata"
entry() { # id port baud databits stopbits parity
    printf '{"id":"%s","com":"%s","baud":%d,"db":%d,"sb":%d,"gap":20,"p":"%s",' "$@"
    printf '"shex":false,"sreturn":false,"sstr":"","sloop":false,"sloopms":100,"sfile":false,'
    printf '"sfilename":"","rhex":false,"rtimeflag":false,"showsend":false,"rsave":false,'
    printf '"rfilename":"","aren":false,"arl":""}'
}
{
    printf '['
    entry 0123456789ab /dev/ttyV0 115200 8 1 None
    printf ','
    entry ba9876543210 /dev/ttyUSB0 9600 7 2 Even
    printf ']'
} >"$work/mdata/comList.jsn"
cd "$work"

# The 1024x576 window is centred at (128, 112). The first card's connect button sits at
# the right end of its first row in the 300 px left pane.
tests_dir="$root/tests/vserial"
"$tests_dir/run_on_vports.sh" 1 -- xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    app_bin=$1 wait_s=$2 out=$3 mode=$4
    "$app_bin" & app=$!
    sleep "$wait_s"
    xdotool mousemove "${VL_CONNECT_X:-390}" "${VL_CONNECT_Y:-197}" click 1
    sleep 0.5
    # The device end sends a line every 50 ms while the picture is taken.
    ( while :; do printf "temp=23.5 C\r\n"; sleep 0.05; done ) >"$VL_VPORT_PEER_0" & feed=$!
    sleep 1.5
    case "$mode" in
        tooltip) xdotool mousemove_relative 1 0; sleep 1.5 ;;
        dialog) xdotool mousemove 349 310 click 1; sleep 1 ;;
        *) xdotool mousemove 700 600 ;;
    esac
    import -window root "$out"
    kill "$feed" "$app"
    wait "$app" 2>/dev/null || true
' _ "$root/build/varnaline" "$wait_s" "$out" "$mode"
echo "screenshot: $out"
