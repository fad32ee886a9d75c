#!/usr/bin/env bash
# Screenshots of the checks under Xvfb (1280x800), in Chinese and in English: the built program
# on one virtual serial port whose entry appends CRC-16/MODBUS to the send box, its terminal tab
# open with a Modbus request echoed, a reply received in hex and one whose CRC is wrong, marked
# (checks-<lang>-send.png), the check dialog opened from the send side
# (checks-<lang>-dialog.png), the quick command dialog of a command with its own check
# (checks-<lang>-quick.png), the field view of a float32 selected in the receive view
# (checks-<lang>-fields.png) and of a whole frame with the checks its end matches
# (checks-<lang>-frame.png).
#   scripts/screenshot_checks.sh [folder]       (default /tmp/varnaline-checks)
# Needs root, socat, xvfb-run, xdotool and ImageMagick's import (see tests/vserial).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline-checks}"
case "$out" in /*) ;; *) out="$root/$out" ;; esac
mkdir -p "$out"
shim="$root/build/tests/vserial/libvl_tiocm_shim.so"
[[ -f $shim ]] && export VL_TIOCM_SHIM="$shim"

for lang in zh en; do
    work=$(mktemp -d)
    mkdir -p "$work/mdata"
    printf '{"fileLog":"%s/testLog/S_%%S.log","fileJsLog":"","language":"%s"}' "$work" "$lang" \
        >"$work/mdata/config.jsn"
    cat >"$work/mdata/comList.jsn" <<'JSON'
[{"id":"0123456789ab","com":"/dev/ttyV0","baud":9600,"db":8,"sb":1,"gap":20,"p":"None",
"shex":true,"sreturn":false,"sstr":"01 03 00 00 00 02","sloop":false,"sloopms":100,
"sfile":false,"sfilename":"","rhex":true,"rtimeflag":true,"showsend":true,"rsave":false,
"rfilename":"","aren":false,"arl":"","chk":"CRC-16/MODBUS","chkBE":false,"chkFrom":0,
"chkSkipEnd":0,"rchk":"CRC-16/MODBUS","rchkBE":false,"arChkOnly":false}]
JSON
    cat >"$work/mdata/quckCmd.jsn" <<'JSON'
[{"enable":true,"name":"XMODEM","sendStr":"01 FE 41 42 43","isHex":true,"addReturn":false,
"chk":"CRC-16/XMODEM","chkBE":true,"chkFrom":3,"chkSkipEnd":0}]
JSON
    (
        cd "$work"
        # The 1024x576 window is centred at (128, 112): the card's connect button, then its
        # name (which opens the tab).
        "$root/tests/vserial/run_on_vports.sh" 1 -- xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
            app_bin=$1 out=$2 lang=$3
            "$app_bin" & app=$!
            for _ in $(seq 50); do xdotool search --name . >/dev/null 2>&1 && break; sleep 0.2; done
            sleep 2
            xdotool mousemove 390 209 click 1
            sleep 0.5
            xdotool mousemove 190 209 click 1
            sleep 1
            # Send the box (Enter in it), then the device answers two registers: 3.14 as a
            # float32, low word first.
            xdotool mousemove 780 663 click 1
            sleep 0.3
            xdotool key Return
            sleep 0.5
            printf "\x01\x03\x04\xf5\xc3\x40\x48\x08\x35" >"$VL_VPORT_PEER_0"
            sleep 0.5
            # A reply whose CRC is wrong: marked, and counted on the card.
            printf "\x01\x03\x04\xf5\xc3\x40\x48\x00\x00" >"$VL_VPORT_PEER_0"
            sleep 1
            import -window root "$out/checks-$lang-send.png"
            xdotool mousemove "${VL_CHECK_X:-672}" 629 click 1
            sleep 1
            import -window root "$out/checks-$lang-dialog.png"
            xdotool key Escape
            sleep 0.5
            xdotool mousemove 477 581 click 3
            sleep 1
            import -window root "$out/checks-$lang-quick.png"
            xdotool key Escape
            sleep 0.5
            # Drag over "f5 c3 40 48" of the received line, then a triple click on the sent
            # line (the whole frame).
            xdotool mousemove 671 245 mousedown 1 mousemove 700 245 mousemove 754 245 mouseup 1
            sleep 1
            import -window root "$out/checks-$lang-fields.png"
            xdotool mousemove 600 229 click --repeat 3 --delay 80 1
            sleep 1
            import -window root "$out/checks-$lang-frame.png"
            kill "$app"
            wait "$app" 2>/dev/null || true
        ' _ "$root/build/varnaline" "$out" "$lang"
    )
    rm -rf "$work"
done
ls "$out"/checks-*.png
