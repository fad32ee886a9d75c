#!/usr/bin/env bash
# Installs a built tree into a scratch folder (DESTDIR, prefix /usr) and checks that the
# program, its assets, the desktop entry and the icons are in place, and that the desktop
# entry is valid.
#   check_install.sh <cmake> <build dir> <source dir>
set -euo pipefail
cmake_bin=$1 build=$2 src=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" "$cmake_bin" --install "$build" --prefix /usr >/dev/null
root="$dest/usr"

[ -x "$root/bin/varnaline" ] || fail "bin/varnaline is missing or not executable"
cmp -s "$root/bin/varnaline" "$build/varnaline" || fail "bin/varnaline is not the built program"

# Every icon and logo of the source tree, under share/varnaline/assets.
count=0
while IFS= read -r -d '' asset; do
    rel=${asset#"$src/assets/"}
    cmp -s "$asset" "$root/share/varnaline/assets/$rel" || fail "asset $rel is missing or differs"
    count=$((count + 1))
done < <(find "$src/assets" -type f \( -name '*.svg' -o -name '*.png' \) -print0)
[ "$count" -gt 20 ] || fail "only $count assets in the source tree"
installed=$(find "$root/share/varnaline/assets" -type f | wc -l)
[ "$installed" -eq "$count" ] || fail "$installed files installed for $count assets"

entry="$root/share/applications/varnaline.desktop"
[ -f "$entry" ] || fail "share/applications/varnaline.desktop is missing"
command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate not found (Debian package desktop-file-utils; scripts/setup.sh)"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Icon=varnaline' "$entry" || fail "the desktop entry names another icon"
grep -qx 'TryExec=varnaline' "$entry" || fail "the desktop entry names another program"

icons="$root/share/icons/hicolor"
cmp -s "$src/assets/icons/logo.svg" "$icons/scalable/apps/varnaline.svg" ||
    fail "the scalable icon is missing or is not the logo"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 48 128 256; do
    png="$icons/${size}x${size}/apps/varnaline.png"
    [ -f "$png" ] || fail "${size}x${size} icon is missing"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$png is no PNG"
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

echo "installed: $(find "$dest" -type f | wc -l) files; desktop entry valid"
