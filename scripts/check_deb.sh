#!/usr/bin/env bash
# Proves that the Debian package installs and starts on a fresh Debian 12: builds a
# minimal bookworm root with debootstrap (from the mirror apt uses here), installs the
# .deb there with apt-get (its Depends resolved from the clean system), then starts the
# program under Xvfb in a scratch folder, and once more through the desktop entry's Exec
# line, and checks that its window shows and that it made its data folder.
#   scripts/check_deb.sh [path/to/varnaline_*.deb]     (root; takes several minutes)
# Set VL_KEEP_ROOT=1 to keep the root for a look afterwards. VL_DEBOOTSTRAP_TARBALL names
# the packages of an earlier run (debootstrap --make-tarball) to unpack instead of fetching.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check_deb: needs root (debootstrap, chroot)" >&2; exit 1; }

deb=${1:-$(ls build-release/varnaline_*.deb 2>/dev/null | head -n1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "check_deb: no .deb; run scripts/package.sh first" >&2
    exit 1
fi
deb=$(realpath "$deb")

if ! command -v debootstrap >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

# The mirror apt already uses (the first Debian archive that is not the security one).
mirror=${VL_MIRROR:-$(
    { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
      grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}'; } |
        grep -v security | head -n1 || true)}
mirror=${mirror:-http://deb.debian.org/debian}

root=$(mktemp -d /var/tmp/varnaline-bookworm.XXXXXX)
chmod 755 "$root" # its "/": apt's download user must get through
cleanup() { [ "${VL_KEEP_ROOT:-}" = 1 ] && echo "check_deb: root kept in $root" || rm -rf "$root"; }
trap cleanup EXIT

echo "check_deb: debootstrap bookworm from $mirror into $root"
tarball=()
if [ -n "${VL_DEBOOTSTRAP_TARBALL:-}" ]; then
    tarball=(--unpack-tarball="$(realpath "$VL_DEBOOTSTRAP_TARBALL")")
fi
debootstrap --variant=minbase "${tarball[@]}" bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -n 20 "$root.log" >&2; exit 1; }
rm -f "$root.log"
cp "$deb" "$root/tmp/"
cat > "$root/tmp/install.sh" <<'INSIDE'
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
deb=$(ls /tmp/varnaline_*.deb)
apt-get update -qq
echo "== apt-get install $deb (packages before: $(dpkg-query -W | wc -l))"
apt-get install -y -qq "$deb" >/tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log; exit 1; }
echo "== installed: $(dpkg-query -W -f='${Package} ${Version} ${Status}' varnaline)" \
     "(packages after: $(dpkg-query -W | wc -l))"
echo "== Depends: $(dpkg-query -W -f='${Depends}' varnaline)"
if ldd /usr/bin/varnaline | grep 'not found'; then echo "missing libraries"; exit 1; fi
ls /usr/share/applications/varnaline.desktop /usr/share/icons/hicolor/scalable/apps/varnaline.svg
# Only now the tools of this check, so that they cannot hide a missing dependency.
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool x11-utils >/tmp/apt.log 2>&1 ||
    { tail -n 30 /tmp/apt.log; exit 1; }
INSIDE
# Run under xvfb-run: starts the command line given, waits for its window and prints its
# geometry.
cat > "$root/tmp/show.sh" <<'INSIDE'
set -u
"$@" >/tmp/out.log 2>&1 &
pid=$!
win=
for i in $(seq 1 60); do
    win=$(xdotool search --onlyvisible --name '^Varnaline$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.5
done
if [ -z "$win" ]; then cat /tmp/out.log; echo "no window"; exit 1; fi
xwininfo -id "$win" | grep -E 'Absolute upper-left|Width|Height|Map State' | tr -s ' '
xwininfo -root -tree | grep -F '"Varnaline"' | head -n 3
sleep 1
kill "$pid"
wait "$pid" 2>/dev/null || true
sed 's/^/   program: /' /tmp/out.log | head -n 10
INSIDE
cat > "$root/tmp/start.sh" <<'INSIDE'
set -eu
export LC_ALL=C.UTF-8

work=$(mktemp -d)
cd "$work"
echo "== varnaline in $work"
xvfb-run -a -s "-screen 0 1280x800x24" bash /tmp/show.sh varnaline
ls -l "$work/mdata"
[ -d "$work/mdata" ] || { echo "no mdata"; exit 1; }

# The menu launch: the desktop entry's Exec line, unquoted as a launcher does.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/varnaline.desktop | sed 's/\\\\/\\/g')
export HOME=$(mktemp -d)
cd /
echo "== desktop entry: $exec_line (HOME=$HOME, started in /)"
eval "set -- $exec_line"
xvfb-run -a -s "-screen 0 1280x800x24" bash /tmp/show.sh "$@"
ls -l "$HOME/Varnaline/mdata"
echo "== check_deb: PASS"
INSIDE

# A private mount namespace: the mounts below vanish with it.
unshare -m --propagation private bash -c '
    root=$1
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/dev/shm"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    chroot "$root" /bin/bash /tmp/install.sh
    # Without network from here on: the X server cannot meet another one on this machine
    # (their abstract sockets live in the network namespace).
    unshare -n chroot "$root" /bin/bash /tmp/start.sh
' _ "$root"
