#!/usr/bin/env bash
# Builds the Debian package of Varnaline: a Release build of the program alone in
# build-release/, then CPack's DEB generator (dependencies from dpkg-shlibdeps).
# Prints the path of the .deb; scripts/check_deb.sh tries it on a fresh Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build-release
flags=(-DCMAKE_BUILD_TYPE=Release -DVL_BUILD_TESTS=OFF -DVL_BUILD_BENCH=OFF)
if command -v ccache >/dev/null; then
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/varnaline_*.deb)
dpkg-deb --field "$deb" Package Version Section Depends
echo "$deb"
