#!/usr/bin/env bash
# Screenshots of an auto-reply rule's check under Xvfb (1280x800), in Chinese and in English:
# the rule dialog of a plain rule whose reply gets CRC-16/MODBUS (rule-check-<lang>-plain.png)
# and of a script rule whose reply gets CRC-16/XMODEM from byte 1, high byte first
# (rule-check-<lang>-script.png), opened from "自动应答管理" and the list's editor.
#   scripts/screenshot_rule_check.sh [folder]       (default /tmp/varnaline-rule-check)
# Needs xvfb-run, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-/tmp/varnaline-rule-check}"
case "$out" in /*) ;; *) out="$root/$out" ;; esac
mkdir -p "$out"

for lang in zh en; do
    work=$(mktemp -d)
    mkdir -p "$work/mdata"
    printf '{"fileLog":"%s/testLog/S_%%S.log","fileJsLog":"","language":"%s"}' "$work" "$lang" \
        >"$work/mdata/config.jsn"
    cat >"$work/mdata/autoReply.jsn" <<'JSON'
[{"name":"Modbus","autoReply":[{"matchType":1,"recvMatch":"01 03","recvMatchHex":true,
"sendStr":"01 03 02 12 34","sendHex":true,"sendReturn":false,"sendEcho":false,
"sendScriptFile":null,"chk":"CRC-16/MODBUS","chkBE":false,"chkFrom":0,"chkSkipEnd":0},
{"matchType":4,"recvMatch":null,"recvMatchHex":false,"sendStr":null,"sendHex":false,
"sendReturn":false,"sendEcho":false,"sendScriptFile":"/tmp/device.js","chk":"CRC-16/XMODEM",
"chkBE":true,"chkFrom":1,"chkSkipEnd":0}]}]
JSON
    (
        cd "$work"
        # The 1024x576 window is centred at (128, 112): the header's auto-reply button, the
        # list's edit button, then each rule's edit button.
        xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
            app_bin=$1 out=$2 lang=$3
            "$app_bin" & app=$!
            for _ in $(seq 50); do xdotool search --name . >/dev/null 2>&1 && break; sleep 0.2; done
            sleep 2
            xdotool mousemove 954 142 click 1
            sleep 1
            xdotool mousemove 767 272 click 1
            sleep 1
            xdotool mousemove 775 330 click 1
            sleep 1
            import -window root "$out/rule-check-$lang-plain.png"
            xdotool key Escape
            sleep 0.5
            xdotool mousemove 775 386 click 1
            sleep 1
            import -window root "$out/rule-check-$lang-script.png"
            kill "$app"
            wait "$app" 2>/dev/null || true
        ' _ "$root/build/varnaline" "$out" "$lang"
    )
    rm -rf "$work"
done
ls "$out"/rule-check-*.png
