#!/bin/bash
# Runs a command with N virtual serial ports /dev/ttyV0 .. /dev/ttyV(N-1) that libserialport
# lists, opens and configures like real ports (see README.md).
#
#   run_on_vports.sh N -- command [args...]
#
# Needs root, socat and util-linux's unshare. The command runs in a private mount namespace in
# which a tmpfs over /sys/class/tty lists only the virtual ports, with the ioctl shim preloaded.
# Each port is a pty bridged by socat to a second pty, the device end, whose path the command
# finds in VL_VPORT_PEER_<k>; VL_VPORT_PID_<k> is that socat's pid (killing it unplugs the
# port: it hangs up like a removed USB adapter). The shim comes from VL_TIOCM_SHIM, or is built
# with cc from tiocm_shim.c next to this script. VL_VPORTS_PRELOAD is preloaded before the shim
# (a program built with -fsanitize=address needs libasan.so there). Exits with the command's
# status.
#
# VL_VPORT_USB_<k>="vid:pid:location:serial:manufacturer:product" (hex ids, e.g.
# "0403:6001:1-3:A50285BI:FTDI:FT232R USB UART"; empty fields are left out) makes port k a
# USB adapter in the stand-in sysfs tree, as libserialport reads it. With
# VL_TIOCM_ICOUNT_FILE set, the shim answers TIOCGICOUNT on every virtual port from that file
# ("frame parity overrun buf_overrun brk"), read at each request; while it is missing the
# request fails as on a driver without counts.
set -euo pipefail

die() {
    echo "run_on_vports: $*" >&2
    exit 2
}

usage() {
    echo "usage: $0 N -- command [args...]" >&2
    exit 2
}

[[ $# -ge 3 && $1 =~ ^[0-9]+$ && $2 == -- ]] || usage
count=$1
shift 2
((count >= 1 && count <= 64)) || die "port count must be 1..64"
((EUID == 0)) || die "needs root (mount namespace, /dev links)"
command -v socat >/dev/null || die "socat is not installed"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self="$here/$(basename "${BASH_SOURCE[0]}")"

# Everything below runs in a private mount namespace, so the mount never reaches the host.
if [[ ${VL_VPORTS_INNER:-} != 1 ]]; then
    command -v unshare >/dev/null || die "unshare is not installed"
    exec env VL_VPORTS_INNER=1 unshare --mount --propagation private -- \
        bash "$self" "$count" -- "$@"
fi
unset VL_VPORTS_INNER

work=$(mktemp -d /tmp/vl-vports.XXXXXX)
mounted=0
declare -a socat_pids=()
declare -a port_links=()

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
    local pid link ours
    for pid in "${socat_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${socat_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # Only links that still point to one of our ptys (socat normally removes them itself).
    for link in "${port_links[@]}"; do
        ours=$(cat "$work/${link##*/}.target" 2>/dev/null || true)
        if [[ -L $link && -n $ours && $(readlink "$link") == "$ours" ]]; then
            rm -f "$link"
        fi
    done
    if ((mounted)); then
        umount /sys/class/tty 2>/dev/null || umount -l /sys/class/tty || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The same rule as VirtualPorts: a name in use is an error, unless it is a link to a pty that
# no longer exists (left by a run that died).
for ((i = 0; i < count; i++)); do
    name=/dev/ttyV$i
    if [[ -e $name || -L $name ]]; then
        target=$(readlink "$name" || true)
        if [[ -L $name && $target == /dev/pts/* && ! -e $target ]]; then
            echo "run_on_vports: removed $name, a stale link to $target" >&2
            rm -f "$name"
        else
            die "$name already exists and was not made by this run${target:+" (-> $target)"}"
        fi
    fi
done

shim=${VL_TIOCM_SHIM:-}
if [[ -z $shim ]]; then
    shim=$work/libvl_tiocm_shim.so
    cc -shared -fPIC -O2 -o "$shim" "$here/tiocm_shim.c" -ldl -lpthread ||
        die "building the shim failed"
fi
[[ -f $shim ]] || die "shim $shim not found"
shim=$(readlink -f "$shim")

mount -t tmpfs -o mode=0755,size=1m vl-vports /sys/class/tty ||
    die "mounting over /sys/class/tty failed"
mounted=1

for ((i = 0; i < count; i++)); do
    peer=$work/peer$i
    port=/dev/ttyV$i
    # Port side: kernel defaults except local echo and line editing (nobody has it open yet).
    # Device side: raw.
    socat pty,link="$peer",rawer \
        pty,link="$port",echo=0,icanon=0,isig=0,iexten=0 \
        2>"$work/socat$i.log" &
    socat_pids+=($!)
    port_links+=("$port")
    for ((t = 0; t < 100; t++)); do
        [[ -L $peer && -L $port ]] && break
        sleep 0.05
    done
    [[ -L $peer && -L $port ]] ||
        die "socat did not create the ptys for $port: $(cat "$work/socat$i.log")"
    readlink "$port" >"$work/ttyV$i.target"
    peer_pty=$(readlink -f "$peer")
    export "VL_VPORT_PEER_$i=$peer_pty"
    export "VL_VPORT_PID_$i=${socat_pids[i]}"
    echo "run_on_vports: $port <-> $peer_pty" >&2
done

# usb_tree k "vid:pid:location:serial:manufacturer:product": the USB device's directory with
# its attributes, the interface, the port and its tty; prints the tty's path relative to
# /sys/class/tty.
usb_tree() {
    local k=$1 vid pid location serial manufacturer product
    IFS=: read -r vid pid location serial manufacturer product <<<"$2"
    location=${location:-1-$((k + 1))}
    local device=".vports/p$k/usb1/$location"
    local tty="$device/$location:1.0/ttyV$k/tty/ttyV$k"
    mkdir -p "/sys/class/tty/$tty"
    ln -s "../../../ttyV$k" "/sys/class/tty/$tty/device"
    echo 1 >"/sys/class/tty/$device/busnum"
    echo $((k + 2)) >"/sys/class/tty/$device/devnum"
    echo "$vid" >"/sys/class/tty/$device/idVendor"
    echo "$pid" >"/sys/class/tty/$device/idProduct"
    [[ -n $serial ]] && echo "$serial" >"/sys/class/tty/$device/serial"
    [[ -n $manufacturer ]] && echo "$manufacturer" >"/sys/class/tty/$device/manufacturer"
    [[ -n $product ]] && echo "$product" >"/sys/class/tty/$device/product"
    echo "$tty"
}

# The tmpfs lists the newest entry first; made last to first, the ports are listed in
# ascending order.
for ((i = count - 1; i >= 0; i--)); do
    usb_var="VL_VPORT_USB_$i"
    if [[ -n ${!usb_var:-} ]]; then
        ln -s "$(usb_tree "$i" "${!usb_var}")" "/sys/class/tty/ttyV$i"
    else
        ln -s "../../devices/platform/vserial/tty/ttyV$i" "/sys/class/tty/ttyV$i"
    fi
done

# In the background so that a signal to this script is handled at once (bash runs traps only
# after a foreground command ends). INT or TERM end the command with TERM (a background command
# of a script ignores INT), and its end is awaited.
preload="${VL_VPORTS_PRELOAD:+$VL_VPORTS_PRELOAD:}$shim${LD_PRELOAD:+:$LD_PRELOAD}"
LD_PRELOAD="$preload" "$@" <&0 &
cmd_pid=$!
trap 'kill -TERM "$cmd_pid" 2>/dev/null || true' INT TERM
status=0
while :; do
    wait "$cmd_pid" && status=0 || status=$?
    kill -0 "$cmd_pid" 2>/dev/null || break
done
exit "$status"
