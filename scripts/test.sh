#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize the tests are built and run
# under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/; with --tsan the
# core, serial and threading tests under ThreadSanitizer in build-tsan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
dir=build
case "${1:-}" in
    --sanitize) dir=build-asan ;;
    --tsan) dir=build-tsan ;;
esac
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0}"
ctest --test-dir "$dir" --output-on-failure -j2
# A short run of every fuzz target (scripts/fuzz.sh N for a longer one).
[ -n "${1:-}" ] || bash scripts/fuzz.sh 2000
