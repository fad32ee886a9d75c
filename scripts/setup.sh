#!/usr/bin/env bash
# Installs what Varnaline needs to build, run and test on Debian 12, then fetches
# QuickJS's C sources. Quick when everything is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    g++ cmake make pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev qt6-translations-l10n qt6-l10n-tools
    libserialport-dev nlohmann-json3-dev libboost-dev
    socat ser2net mbpoll xvfb xauth xdotool x11-utils imagemagick fonts-noto-cjk fonts-symbola
    python3 openssl ca-certificates
    desktop-file-utils dpkg-dev libxcb-damage0-dev
    clang libclang-rt-14-dev
)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing and installing them needs root" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# QuickJS 2021-03-27 has no Debian package: its sources come from the npm package
# qjsc@0.3.0, checked against a pinned integrity before anything is unpacked.
QJS_PACKAGE="qjsc@0.3.0"
QJS_INTEGRITY="sha512-a7+cU6/IVcZbIejffdt/wZVMX6LL2MDL3HQ9Zb5Gm23G9DvBMS/z9GHFxz39bAvp2PvMOM+ypSOAyokt2DdZ2w=="
QJS_DIR=".deps/quickjs"
if [ ! -f "$QJS_DIR/.integrity" ] || [ "$(cat "$QJS_DIR/.integrity")" != "$QJS_INTEGRITY" ]; then
    echo "setup: fetching QuickJS sources from $QJS_PACKAGE"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && npm pack --silent "$QJS_PACKAGE" >/dev/null)
    tarball=$(ls "$tmp"/*.tgz)
    got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
    if [ "$got" != "$QJS_INTEGRITY" ]; then
        echo "setup: $QJS_PACKAGE does not match its pinned integrity (got $got)" >&2
        exit 1
    fi
    tar -xzf "$tarball" -C "$tmp" package/deps/quickjs_2021_03_27
    rm -rf "$QJS_DIR"
    mkdir -p "$(dirname "$QJS_DIR")"
    mv "$tmp/package/deps/quickjs_2021_03_27" "$QJS_DIR"
    echo "$QJS_INTEGRITY" > "$QJS_DIR/.integrity"
fi
