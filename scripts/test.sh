#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize the tests are built and run
# under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$dir" --output-on-failure -j2
# A short run of every fuzz target (scripts/fuzz.sh N for a longer one).
[ "${1:-}" = "--sanitize" ] || bash scripts/fuzz.sh 2000
