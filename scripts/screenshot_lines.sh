#!/usr/bin/env bash
# Starts build/varnaline under Xvfb (1280x800) on two virtual serial ports that look like USB
# adapters (/dev/ttyV0 an FT232R with a serial number, /dev/ttyV1 a CH340 without), with a
# port entry for each, and saves a screenshot of the port lines:
#   scripts/screenshot_lines.sh [out.png] [dialog|toolbar|waiting]
# "dialog" opens the second entry's settings and its port list (device names); "toolbar"
# opens the first port and its tab (DTR, RTS, break, the modem lights, line errors counted
# after connect); "waiting" then unplugs the device, so the card waits for it.
# Needs root, socat, xvfb-run, xdotool and ImageMagick's import (see tests/vserial).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline-lines.png}"
mode="${2:-toolbar}"
wait_s="${VL_SCREENSHOT_WAIT:-3}"
case "$out" in /*) ;; *) out="$root/$out" ;; esac
shim="$root/build/tests/vserial/libvl_tiocm_shim.so"
[[ -f $shim ]] && export VL_TIOCM_SHIM="$shim"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mdata"
entry() { # id port
    printf '{"id":"%s","com":"%s","baud":115200,"db":8,"sb":1,"gap":20,"p":"None",' "$@"
    printf '"shex":false,"sreturn":false,"sstr":"","sloop":false,"sloopms":100,"sfile":false,'
    printf '"sfilename":"","rhex":false,"rtimeflag":false,"showsend":false,"rsave":false,'
    printf '"rfilename":"","aren":false,"arl":"","flow":0,"dtr":true,"rts":false,"reconn":true}'
}
{
    printf '['
    entry 0123456789ab /dev/ttyV0
    printf ','
    entry ba9876543210 /dev/ttyV1
    printf ']'
} >"$work/mdata/comList.jsn"
cd "$work"
export VL_VPORT_USB_0="0403:6001:1-3:A50285BI:FTDI:FT232R USB UART"
export VL_VPORT_USB_1="1a86:7523:1-4:::USB Serial"
export VL_TIOCM_ICOUNT_FILE="$work/icount"

# The 1024x576 window is centred at (128, 112). The first card's connect button sits at
# the right end of its first row in the 300 px left pane; its name at the left.
"$root/tests/vserial/run_on_vports.sh" 2 -- xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    app_bin=$1 wait_s=$2 out=$3 mode=$4
    "$app_bin" & app=$!
    sleep "$wait_s"
    if [[ $mode == dialog ]]; then
        xdotool mousemove 349 310 click 1
        sleep 1
        xdotool mousemove "${VL_PORT_ROW_X:-560}" "${VL_PORT_ROW_Y:-262}" click 1
        sleep 1
    else
        echo "0 0 0 0 0" >"$VL_TIOCM_ICOUNT_FILE"
        xdotool mousemove 390 197 click 1
        sleep 0.5
        xdotool mousemove 180 197 click 1
        sleep 0.5
        printf "hello from the device\r\n" >"$VL_VPORT_PEER_0"
        sleep 0.5
        echo "2 0 1 0 0" >"$VL_TIOCM_ICOUNT_FILE"
        sleep 1
        if [[ $mode == waiting ]]; then
            kill "$VL_VPORT_PID_0"
            sleep 1.5
        fi
        xdotool mousemove 700 150
        sleep 0.3
    fi
    import -window root "$out"
    kill "$app"
    wait "$app" 2>/dev/null || true
' _ "$root/build/varnaline" "$wait_s" "$out" "$mode"
echo "screenshot: $out"
