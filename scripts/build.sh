#!/usr/bin/env bash
# Configures and builds into build/ (build-asan/ with --sanitize: AddressSanitizer and
# UndefinedBehaviorSanitizer; build-tsan/ with --tsan: ThreadSanitizer, core and its tests).
# Further arguments name the targets to build (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=()
case "${1:-}" in
    --sanitize)
        dir=build-asan
        flags+=(-DVL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVL_BUILD_BENCH=OFF)
        shift ;;
    --tsan)
        dir=build-tsan
        flags+=(-DVL_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=Debug)
        shift ;;
esac
targets=()
if [ $# -gt 0 ]; then
    targets=(--target "$@")
fi
# A compiler cache, when installed, makes rebuilds in several checkouts cheap.
if command -v ccache >/dev/null; then
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
