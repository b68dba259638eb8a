#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short while: build-fuzz/bin/fuzz_*, as many at
# once as there are jobs (QX_JOBS, default: all processors), each on one core for SECONDS.
#   tools/run-fuzzers.sh [BUILD] [SECONDS]
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
jobs=${QX_JOBS:-$(nproc)}
shopt -s nullglob

# fuzz_one TARGET: one target's run; its log lands in BUILD/NAME.log.
fuzz_one() {
    local target=$1 name corpus seeds args
    name=$(basename "$target")
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # A dictionary of the format's words, where a target has one, helps it past the checks.
    [ -f "$seeds.dict" ] && args=("-dict=$seeds.dict" "${args[@]}")
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "${args[@]}" >"$build/$name.log" 2>&1
}

declare -A running=()  # pid -> target name
failed=0
ran=0
# reap: waits for one run to end and counts it.
reap() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    local name=${running[$pid]}
    unset "running[$pid]"
    if [ "$status" -eq 0 ]; then
        ran=$((ran + 1))
    else
        echo "$name failed; see $build/$name.log" >&2
        tail -40 "$build/$name.log" >&2
        failed=$((failed + 1))
    fi
}
for target in "$build"/bin/fuzz_*; do
    [ "${#running[@]}" -lt "$jobs" ] || reap
    echo "-- $(basename "$target") for ${seconds}s"
    fuzz_one "$target" &
    running[$!]=$(basename "$target")
done
while [ "${#running[@]}" -gt 0 ]; do reap; done
echo "fuzz: $ran passed, $failed failed"
[ "$failed" -eq 0 ]
