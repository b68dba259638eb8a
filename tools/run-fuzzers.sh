#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short while: build-fuzz/bin/fuzz_*.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
shopt -s nullglob
failed=0
ran=0
for target in "$build"/bin/fuzz_*; do
    name=$(basename "$target")
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # A dictionary of the format's words, where a target has one, helps it past the checks.
    [ -f "$seeds.dict" ] && args=("-dict=$seeds.dict" "${args[@]}")
    echo "-- $name for ${seconds}s"
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "${args[@]}" >"$build/$name.log" 2>&1; then
        ran=$((ran + 1))
    else
        echo "$name failed; see $build/$name.log" >&2
        tail -40 "$build/$name.log" >&2
        failed=$((failed + 1))
    fi
done
echo "fuzz: $ran passed, $failed failed"
[ "$failed" -eq 0 ]
