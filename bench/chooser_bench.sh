#!/usr/bin/env bash
# The level chooser on folders of 1,000, 10,000 and 100,000 levels (made by make_levels.sh, with names
# the game takes),
# against qxlevel info reading the same files:
#   first screen  qxeditor --choose until its list is on the screen, names shown and the
#                 first slice of levels read (the run ends on ESC, the first key);
#   all read      until every level's bricks and start positions are filled in (a wait
#                 before the ESC keeps the key from coming earlier);
#   qxlevel info  every level read and described (through xargs, as 100,000 names do not
#                 fit on one command line);
# and the folder reads (getdents64 calls, by strace) of the first screen.
# Times are medians of RUNS runs, headless. Usage: bench/chooser_bench.sh [BUILD_DIR] [RUNS]
# [COUNTS...]   (default build/, 5, and 1000 10000 100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
now() { date +%s%N; }

# time_runs COMMAND...: the median wall time in ms of RUNS runs, into $ms.
time_runs() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$(now)
        "$@" >/dev/null 2>&1 || true
        end=$(now)
        times+=("$(((end - start) / 1000))")
    done
    ms=$(printf '%s\n' "${times[@]}" | median | awk '{ printf "%.0f", $1 / 1000 }')
}

chooser() {
    (cd "$folder" && QX_VIDEO=headless QX_KEYS="$1" XDG_CONFIG_HOME="$work/config" \
        "$build/bin/qxeditor" --choose)
}
info() { (cd "$folder" && find . -maxdepth 1 -name '*.QX' -print0 | xargs -0 "$build/bin/qxlevel" info); }

printf '<Esc>' >"$work/first.keys"
printf '<Wait 1><Esc>' >"$work/all.keys"
printf '%-8s %14s %14s %14s %10s\n' levels "first screen" "all read" "qxlevel info" getdents64
for count in "${counts[@]}"; do
    folder=$work/levels-$count
    "$root/bench/make_levels.sh" "$count" "$folder" 'L%07d.QX'
    time_runs chooser "$work/first.keys"
    first=$ms
    time_runs chooser "$work/all.keys"
    all=$ms
    time_runs info
    reads="-"
    if command -v strace >/dev/null; then
        reads=$(cd "$folder" && QX_VIDEO=headless QX_KEYS="$work/first.keys" \
            XDG_CONFIG_HOME="$work/config" strace -f -c -e trace=getdents64 \
            "$build/bin/qxeditor" --choose 2>&1 >/dev/null | awk '/getdents64/ { print $4 }')
    fi
    printf '%-8s %11s ms %11s ms %11s ms %10s\n' "$count" "$first" "$all" "$ms" "$reads"
    rm -rf "$folder"
done
