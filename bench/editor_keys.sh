#!/usr/bin/env bash
# Keys per second of a headless editing session on a disk: qxeditor places 3,000 bricks
# (a kind and a brick each, 6,000 records, 9,000 keys) and leaves with Q, in a folder on the
# file system of the work folder (TMPDIR; a tmpfs would make every flush free). Every record
# is written as the key is read; the records reach the disk at most once a second while they
# come, and at Q. Medians over RUNS sessions, with the number of fdatasync calls of one
# session (strace, when installed). Give a second build folder to compare two builds.
# Usage: bench/editor_keys.sh [BUILD_DIR [OTHER_BUILD_DIR]] [RUNS]   (default build/, 5);
# QX_BENCH_BRICKS sets the number of bricks (default 3000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=("$(cd "${1:-$root/build}" && pwd)")
if [ $# -ge 2 ] && [ -d "$2" ]; then
    builds+=("$(cd "$2" && pwd)")
    shift
fi
runs=${2:-5}
bricks=${QX_BENCH_BRICKS:-3000}

work=$(mktemp -d "${TMPDIR:-/var/tmp}/qxbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
{
    printf '<Enter>'
    for _ in $(seq "$bricks"); do printf '1<Space><Right>'; done
    printf '!<Space>nQ'
} >"$work/keys"
keys=$((3 * bricks + 4))
export QX_VIDEO=headless QX_KEYS=$work/keys
unset QX_SHOTS

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

printf '%-40s %12s %12s %10s\n' build "ms/session" "keys/s" fdatasync
for build in "${builds[@]}"; do
    times=()
    for _ in $(seq "$runs"); do
        rm -f "$work/BENCH.QX"
        start=$(date +%s%N)
        (cd "$work" && "$build/bin/qxeditor" bench >/dev/null 2>&1)
        end=$(date +%s%N)
        times+=("$(( (end - start) / 1000 ))")
    done
    us=$(printf '%s\n' "${times[@]}" | median)
    syncs=-
    if command -v strace >/dev/null; then
        rm -f "$work/BENCH.QX"
        (cd "$work" && strace -qq -f -c -e trace=fdatasync,fsync -o "$work/count" \
            "$build/bin/qxeditor" bench >/dev/null 2>&1) || true
        syncs=$(awk '$NF == "fdatasync" { print $4 }' "$work/count")
        syncs=${syncs:-0}
    fi
    printf '%-40s %12.1f %12.0f %10s\n' "$build" "$(echo "$us / 1000" | bc -l)" \
        "$(echo "$keys * 1000000 / $us" | bc -l)" "$syncs"
done
