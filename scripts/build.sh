#!/usr/bin/env bash
# Configures and builds into build/ (build-asan/ with --sanitize: AddressSanitizer and
# UndefinedBehaviorSanitizer; build-tsan/ with --tsan: ThreadSanitizer, core and its tests).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=()
case "${1:-}" in
    --sanitize)
        dir=build-asan
        flags+=(-DVL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVL_BUILD_BENCH=OFF) ;;
    --tsan)
        dir=build-tsan
        flags+=(-DVL_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=Debug) ;;
esac
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
