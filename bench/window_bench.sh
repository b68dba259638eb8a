#!/usr/bin/env bash
# Window host figures under a private Xvfb:
#   - the CPU share of one core that an idle program takes (the editor in its editing
#     loop, the setup screen in its menu), both polling the keyboard, over 5 seconds;
#   - the wall time of a scripted qxsetup start and ESC: three fades of 64 frames each
#     (192 frames, 2.74 s at 70.086 Hz), plus start-up and the window.
# Usage: bench/window_bench.sh [BUILD_DIR]   (default build/; needs xvfb and xdotool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
measure_seconds=5

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
unset QX_KEYS QX_SHOTS
export QX_VIDEO=window

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

wait_for_window() {  # title
    for _ in $(seq 200); do
        if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$id" ]; then
            xdotool windowfocus --sync "$id"
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    echo "no window $1" >&2
    return 1
}

idle_share() {  # pid: percent of one core over measure_seconds, one decimal
    local before after
    before=$(cpu_ticks "$1")
    sleep "$measure_seconds"
    after=$(cpu_ticks "$1")
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$measure_seconds" \
        'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

setup_file=$'3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n'

# The setup screen idle in its menu.
mkdir "$work/setup" && printf '%s' "$setup_file" > "$work/setup/setup.qx1"
(cd "$work/setup" && exec "$bin/qxsetup" >/dev/null 2>&1) &
program_pid=$!
wait_for_window qxsetup >/dev/null
sleep 2
echo "qxsetup idle in its menu: $(idle_share "$program_pid")% of one core over ${measure_seconds} s"
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""

# The editor idle in its editing loop, once it is built.
if [ -x "$bin/qxeditor" ]; then
    mkdir "$work/editor"
    cp "$build/assets/edback.pcx" "$work/editor/" 2>/dev/null || true
    (cd "$work/editor" && exec "$bin/qxeditor" benchlvl >/dev/null 2>&1) &
    program_pid=$!
    wait_for_window qxeditor >/dev/null
    sleep 1
    xdotool key space  # leaves the help screen
    sleep 3            # fade-out, graphics mode, fade-in of the background picture
    echo "qxeditor idle in its editing loop: $(idle_share "$program_pid")% of one core over ${measure_seconds} s"
    kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""
else
    echo "qxeditor idle: not measured ($bin/qxeditor is not built)"
fi

# qxsetup started and left with ESC at once: the key waits in the queue during the fade-in.
mkdir "$work/setup-esc" && printf '%s' "$setup_file" > "$work/setup-esc/setup.qx1"
start=$(date +%s%N)
(cd "$work/setup-esc" && exec "$bin/qxsetup" >/dev/null 2>&1) &
program_pid=$!
wait_for_window qxsetup >/dev/null
shown=$(date +%s%N)
xdotool key Escape
wait "$program_pid"
status=$?
program_pid=""
end=$(date +%s%N)
awk -v a="$start" -v b="$shown" -v c="$end" -v s="$status" 'BEGIN {
    printf "qxsetup start and ESC: %.2f s from launch to exit (window shown after %.2f s; '\
'three fades = 192 frames = 2.74 s), exit code %d\n", (c - a) / 1e9, (b - a) / 1e9, s }'
