#!/bin/bash
# Peak memory and time of every reader of the programs on hostile inputs: a small valid file,
# a 100 MB file, a line of 10 MB, a sparse file of 4 GiB of zeros (which no reader should read
# past its first bytes), a link to /dev/zero and a FIFO with no writer. Each run is
# measured with /usr/bin/time -v (maximum resident set size, elapsed time); a run that
# waited is stopped after 10 s and shown as such.
# Usage: bench/file_readers.sh [build folder]   (default: build; needs file_helper, built
# with the tests)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/${1:-build}/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for program in qxsetup qxeditor qxlevel file_helper; do
    [ -x "$bin/$program" ] || { echo "no $bin/$program: build it first" >&2; exit 1; }
done

level=$'#1\r\n15\r\n10\r\n$1\r\n20\r\n30\r\nn\r\n'
head -c $((100 << 20)) /dev/zero | tr '\0' x >"$work/hundred-mb"
{ head -c $((10 << 20)) /dev/zero | tr '\0' a; printf '\r\n'; } >"$work/ten-mb-line"

# make_input INPUT PATH VALID: the input at PATH; the valid one is the text VALID, or the
# file named after an @.
make_input() {
    local input=$1 path=$2 valid=$3
    rm -rf "$path"
    mkdir -p "$(dirname "$path")"
    case $input in
        valid) if [[ $valid == @* ]]; then cp "${valid#@}" "$path"; else printf '%s' "$valid" >"$path"; fi ;;
        100MB) ln "$work/hundred-mb" "$path" ;;
        10MB-line) ln "$work/ten-mb-line" "$path" ;;
        4GiB-zeros) truncate -s 4G "$path" ;;
        /dev/zero) ln -s /dev/zero "$path" ;;
        FIFO) mkfifo "$path" ;;
    esac
}

# measure NAME FILE VALID COMMAND...: runs COMMAND in a fresh folder with FILE made as each
# input, and prints peak memory and time.
measure() {
    local name=$1 file=$2 valid=$3
    shift 3
    for input in valid 100MB 10MB-line 4GiB-zeros /dev/zero FIFO; do
        local dir="$work/run"
        rm -rf "$dir"
        mkdir -p "$dir"
        printf '%s' "$level" >"$dir/castle.qx"
        make_input "$input" "$dir/$file" "$valid"
        local report
        report=$(cd "$dir" && /usr/bin/time -v timeout 10 "$@" 2>&1 >/dev/null || true)
        local rss seconds status
        rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$report")
        seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$report")
        status=$(sed -n 's/.*Exit status: //p' <<<"$report")
        [ "$status" = 124 ] && status="124 (waited)"
        printf '%-24s %-10s %8s KB %9s  exit %s\n' "$name" "$input" "$rss" "$seconds" "$status"
    done
}

setup=$(cat "$root/assets/setup.qx1")
printf 'reader                   input        peak RSS   elapsed\n'
printf '%s' '<Esc>' >"$work/esc.keys"
printf '%s' '<Enter>Q' >"$work/continue.keys"
printf '%s' '<Enter>!<Space>nQ' >"$work/new.keys"
measure "qxsetup setup.qx1" setup.qx1 "$setup" \
    env QX_VIDEO=headless QX_KEYS="$work/esc.keys" "$bin/qxsetup"
measure "qxlevel check" castle2.qx "$level" "$bin/qxlevel" check castle2.qx
measure "qxlevel thumbnail" castle2.qx "$level" \
    "$bin/qxlevel" render --size 128 -o out.png castle2.qx
measure "qxeditor --continue" CASTLE2.QX "$level" \
    env QX_VIDEO=headless QX_KEYS="$work/continue.keys" "$bin/qxeditor" --continue castle2
background="@$root/${1:-build}/assets/edback.pcx"
measure "qxlevel --background" back.pcx "$background" \
    "$bin/qxlevel" render castle.qx --background back.pcx -o out.png
measure "qxeditor edback.pcx" edback.pcx "$background" \
    env QX_VIDEO=headless QX_KEYS="$work/new.keys" "$bin/qxeditor" castle3
measure "window.ini" window.ini $'size = 640x400\n' "$bin/file_helper" load-window window.ini
measure "terminfo entry" terminfo/q/qx-test "" \
    env TERMINFO=terminfo "$bin/file_helper" terminfo qx-test
