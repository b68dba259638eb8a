#!/usr/bin/env bash
# qxlevel beside ImageMagick's convert, on the same pictures:
#   1. 1000 levels rendered to PNG files in one call (all processors, and -j 1), against
#      convert writing the same 1000 pictures from raw pixels, one process each;
#   2. the issue's check: 200 levels in one call against 200 convert processes;
#   3. a contact sheet of the 1000 levels (numbered sheets, as viewers limit a picture's
#      size), against convert writing the same sheets from raw pixels; and a sheet of 2000
#      levels, whose peak memory must stay under 256 MB.
# Times are medians of RUNS runs (total, and per level); peak memory is the largest
# resident size of one process (/usr/bin/time). The levels are made by make_levels.sh.
# Usage: bench/qxlevel_bench.sh [BUILD_DIR] [RUNS]   (default build/ and 5). Set
# QX_BENCH_CPUS (a taskset list, default 0-5) to pin every process to those processors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
qxlevel=$build/bin/qxlevel
cpus=${QX_BENCH_CPUS:-0-5}
pin=(taskset -c "$cpus")
command -v convert >/dev/null || { echo "qxlevel_bench: needs ImageMagick's convert" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/bench/make_levels.sh" 2000 "$work/levels"
levels1000=("$work"/levels/LEVEL0*.QX "$work"/levels/LEVEL1000.QX)
levels200=("${levels1000[@]:0:200}")

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
now() { date +%s%N; }

# The pictures as raw pixels for convert, made from qxlevel's own PNG files (not timed).
mkdir -p "$work/png" "$work/raw"
"$qxlevel" render "${levels1000[@]}" -o "$work/png"
for png in "$work"/png/*.png; do
    name=$(basename "$png" .png)
    convert "$png" -depth 8 "rgb:$work/raw/$name.rgb"
done

# time_runs COMMAND...: median wall time in ms over RUNS runs, and the peak memory of
# the last, into $ms and $peak_mb.
time_runs() {
    local times=()
    for _ in $(seq "$runs"); do
        rm -rf "$work/out"
        mkdir -p "$work/out"
        local start end
        start=$(now)
        /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/err" || {
            cat "$work/err" >&2
            return 1
        }
        end=$(now)
        times+=("$(( (end - start) / 1000 ))")
    done
    ms=$(printf '%s\n' "${times[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
    peak_mb=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/peak")
}

# convert_each COUNT: COUNT convert processes one after another, one picture each.
convert_each() {
    local count=$1 i=0
    for raw in "$work"/raw/*.rgb; do
        [ "$i" -lt "$count" ] || break
        convert -size 320x200 -depth 8 "rgb:$raw" "$work/out/$(basename "$raw" .rgb).png"
        i=$((i + 1))
    done
}
export -f convert_each
export work

row() { printf '| %-58s | %-10s | %-11s | %-12s |\n' "$@"; }
echo "qxlevel and convert on $(nproc) processors, pinned to $cpus; medians of $runs runs"
row "" "total" "per level" "peak memory"
row "----------------------------------------------------------" "----------" "-----------" "------------"
per() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f ms", t / n }'; }

time_runs "${pin[@]}" "$qxlevel" render "${levels1000[@]}" -o "$work/out"
row "qxlevel render, 1000 levels, one call (-j default)" "$ms ms" "$(per "$ms" 1000)" "$peak_mb MB"
time_runs "${pin[@]}" "$qxlevel" render -j 1 "${levels1000[@]}" -o "$work/out"
row "qxlevel render, 1000 levels, one call, -j 1" "$ms ms" "$(per "$ms" 1000)" "$peak_mb MB"
time_runs "${pin[@]}" bash -c 'convert_each 1000'
row "convert, the same 1000 pictures, a process each" "$ms ms" "$(per "$ms" 1000)" "$peak_mb MB"

time_runs "${pin[@]}" "$qxlevel" render "${levels200[@]}" -o "$work/out"
ours200=$ms
row "qxlevel render, 200 levels, one call" "$ms ms" "$(per "$ms" 200)" "$peak_mb MB"
time_runs "${pin[@]}" bash -c 'convert_each 200'
theirs200=$ms
row "convert, the same 200 pictures, a process each" "$ms ms" "$(per "$ms" 200)" "$peak_mb MB"

time_runs "${pin[@]}" "$qxlevel" render "${levels1000[@]}" --sheet "$work/out/sheet.png"
row "qxlevel render --sheet, 1000 levels ($(ls "$work"/out/sheet*.png | wc -l) sheets)" \
    "$ms ms" "$(per "$ms" 1000)" "$peak_mb MB"
# The same sheets from raw pixels.
mkdir -p "$work/sheets"
cp "$work"/out/sheet*.png "$work/sheets/"
for png in "$work"/sheets/*.png; do
    size=$(identify -format '%wx%h' "$png")
    convert "$png" -depth 8 "rgb:${png%.png}.rgb"
    echo "$size" > "${png%.png}.size"
done
convert_sheets() {
    for raw in "$work"/sheets/*.rgb; do
        convert -size "$(cat "${raw%.rgb}.size")" -depth 8 "rgb:$raw" "$work/out/$(basename "$raw" .rgb).png"
    done
}
export -f convert_sheets
time_runs "${pin[@]}" bash -c convert_sheets
row "convert, the same sheets from raw pixels, a process each" "$ms ms" "$(per "$ms" 1000)" \
    "$peak_mb MB"

time_runs "${pin[@]}" "$qxlevel" render "$work"/levels/*.QX --sheet "$work/out/sheet.png"
sheet2000_mb=$peak_mb
row "qxlevel render --sheet, 2000 levels ($(ls "$work"/out/sheet*.png | wc -l) sheets)" \
    "$ms ms" "$(per "$ms" 2000)" "$peak_mb MB"
echo
awk -v a="$ours200" -v b="$theirs200" 'BEGIN { printf "check: 200 levels in one call take %.3f of the time of 200 convert processes (at most 0.25): %s\n", a / b, (a / b <= 0.25 ? "met" : "NOT MET") }'
awk -v m="$sheet2000_mb" 'BEGIN { printf "check: a 2000-level sheet peaks at %.1f MB (under 256 MB): %s\n", m, (m < 256 ? "met" : "NOT MET") }'
