#!/usr/bin/env bash
# How long a run takes from launch to exit when it needs no window: qxsetup headless,
# started and left with ESC (its three fades run on the headless host's virtual clock, so
# they take no time), qxeditor headless with a level name and ESC, beside qxlevel
# --version and the least C++ program of this build (bench/minimal_program.cpp); and the
# shared libraries each loads. Medians over RUNS rounds of 200 launches each.
# Usage: bench/start_bench.sh [BUILD_DIR] [RUNS]   (default build/ and 5). Set
# QX_BENCH_CPUS (a taskset list, default 2) to pin the runs to those processors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
bin=$build/bin
launches=200
pin=(taskset -c "${QX_BENCH_CPUS:-2}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n' \
    > "$work/setup.qx1"
printf '<Esc>' > "$work/esc.keys"
cd "$work"
export QX_KEYS=$work/esc.keys
unset QX_SHOTS

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# measure LABEL VIDEO COMMAND...: the median time of one launch with QX_VIDEO=VIDEO (or
# none: -), in ms, and the libraries it loads.
measure() {
    local label=$1 video=$2
    shift 2
    if [ "$video" = - ]; then unset QX_VIDEO; else export QX_VIDEO=$video; fi
    local rounds=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        for _ in $(seq "$launches"); do
            "${pin[@]}" "$@" >/dev/null 2>&1 || true
        done
        end=$(date +%s%N)
        rounds+=("$(( (end - start) / launches ))")
    done
    local ns
    ns=$(printf '%s\n' "${rounds[@]}" | median)
    rm -f "$work"/ld.*
    LD_DEBUG=libs LD_DEBUG_OUTPUT=$work/ld "$@" >/dev/null 2>&1 || true
    local libraries sdl
    libraries=$(cat "$work"/ld.* | grep -c "calling init:" || true)
    sdl=$(cat "$work"/ld.* | grep -c "calling init:.*SDL" || true)
    printf '| %-48s | %9.2f ms | %9d | %-3s |\n' "$label" "$(awk -v n="$ns" 'BEGIN { print n / 1e6 }')" \
        "$libraries" "$([ "$sdl" -gt 0 ] && echo yes || echo no)"
}

echo "Launch to exit, median of $runs rounds of $launches launches, pinned to ${pin[*]:2}"
printf '| %-48s | %12s | %9s | %-3s |\n' run time libraries SDL
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..50})" "--------------" "-----------" "-----"
measure "minimal C++ program" - "$bin/minimal_program"
measure "qxlevel --version" - "$bin/qxlevel" --version
measure "qxsetup headless, ESC" headless "$bin/qxsetup"
measure "qxeditor headless, level name and ESC" headless "$bin/qxeditor" bench
