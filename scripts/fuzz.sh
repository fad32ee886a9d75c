#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for a fixed
# number of executions (default 20000; pass another number for a long run), starting from
# the kept inputs in tests/fuzz/corpus/<target>/. Crashing inputs land in
# build-fuzz/crashes/; keep them in the corpus as regression cases once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20000}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/crashes
failed=0
for target in build-fuzz/fuzzers/fuzz_*; do
    name=$(basename "$target")
    corpus="tests/fuzz/corpus/$name"
    work="build-fuzz/corpus/$name"
    mkdir -p "$corpus" "$work"
    if "$target" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
        -artifact_prefix="build-fuzz/crashes/$name-" "$work" "$corpus" \
        >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz: $name ok ($(grep -o 'Done [0-9]* runs' "build-fuzz/$name.log" || echo "$runs runs"))"
    else
        echo "fuzz: $name FAILED, see build-fuzz/$name.log"
        tail -30 "build-fuzz/$name.log"
        failed=1
    fi
done
exit $failed
