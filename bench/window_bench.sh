#!/usr/bin/env bash
# Window host figures under a private Xvfb (1920x1080, and 3840x2160 for the fades; no GPU:
# GL is Mesa's software rasteriser):
#   1. the fades of both programs with the default (software) and the GL renderer, in a
#      960x720 window and full screen at 1920x1080 and 3840x2160: durations from the host's
#      frame log (QX_FRAME_LOG), medians over RUNS runs, against 64 frames of the 70.086 Hz
#      retrace (913.17 ms), and the pictures dropped because presenting one took longer
#      than a frame;
#   2. the renderers (the default, SDL's own default choice opengl, opengles2, and the
#      software renderer on a GL window surface): start-up (launch to first picture),
#      peak memory (/usr/bin/time), and the cost of drawing a frame at 960x720 and
#      fullscreen at 1920x1080;
#   3. the CPU share of an idle program, and qxsetup's launch-to-exit time with ESC.
# Usage: bench/window_bench.sh [BUILD_DIR] [RUNS]   (default build/ and 11; needs xvfb,
# xdotool and time). Set QX_BENCH_CPUS (a taskset list, such as 2-5) to pin the X server
# and the programs to those processors on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-11}
bin=$build/bin
measure_seconds=5
ideal_ms=913.17

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

pin=()
[ -n "${QX_BENCH_CPUS:-}" ] && pin=(taskset -c "$QX_BENCH_CPUS")

# A private X server of the given size (WIDTHxHEIGHT); it picks a free display and writes
# its number to descriptor 3.
start_xvfb() {
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -f "$work/display"
    exec 3> "$work/display"
    "${pin[@]}" Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
}
start_xvfb 1920x1080
unset QX_KEYS QX_SHOTS QX_SCALING QX_ASPECT QX_FULLSCREEN QX_GUIDES SDL_RENDER_DRIVER \
    SDL_FRAMEBUFFER_ACCELERATION
export QX_VIDEO=window
# The window's settings are this run's own.
export XDG_CONFIG_HOME=$work/config

setup_file=$'3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n'
mkdir "$work/setup" "$work/editor"
printf '%s' "$setup_file" > "$work/setup/setup.qx1"
cp "$build/assets/edback.pcx" "$work/editor/"

wait_for_window() {  # program name, which the title starts with
    for _ in $(seq 400); do
        if id=$(xdotool search --onlyvisible --name "^$1( - |\$)" 2>/dev/null | head -n1) && [ -n "$id" ]; then
            xdotool windowfocus --sync "$id" 2>/dev/null || true
            echo "$id"
            return 0
        fi
        sleep 0.02
    done
    echo "no window $1" >&2
    return 1
}

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# One run of a program with the given settings ("NAME=value" ...): qxsetup is left with
# ESC once its fade-in is over; qxeditor's help screen with ENTER, then ESC. Leaves the
# frame log in $work/frames and /usr/bin/time's report in $work/time; prints the launch
# time in microseconds.
run_program() {  # program settings...
    local program=$1
    shift
    rm -f "$work/frames" "$work/editor/BENCH.QX"
    local launched
    launched=$(($(date +%s%N) / 1000))
    if [ "$program" = qxsetup ]; then
        (cd "$work/setup" && exec env "$@" QX_FRAME_LOG="$work/frames" \
            /usr/bin/time -v -o "$work/time" "${pin[@]}" "$bin/qxsetup" >/dev/null 2>&1) &
    else
        (cd "$work/editor" && exec env "$@" QX_FRAME_LOG="$work/frames" \
            /usr/bin/time -v -o "$work/time" "${pin[@]}" "$bin/qxeditor" bench >/dev/null 2>&1) &
    fi
    program_pid=$!
    wait_for_window "$program" >/dev/null
    if [ "$program" = qxsetup ]; then
        sleep 1.3
        xdotool key Escape
    else
        sleep 0.3
        xdotool key Return
        xdotool key Escape
    fi
    wait "$program_pid" || true
    program_pid=""
    echo "$launched"
}

# --- 1. Fades -------------------------------------------------------------------------
fade_names_qxsetup=("setup fade-in at start" "setup fade-out at exit" "setup fade-in at exit")
fade_names_qxeditor=("editor help screen fade-out" "editor picture fade-in (10 ms a step)"
                     "editor exit fade-out (1 ms a step)")
row() { printf '| %-38s | %-22s | %-9s | %-22s | %-6s | %-17s | %-11s |\n' "$@"; }
# The fades of both programs on the X server running now, in the window ("window", 960x720)
# or full screen ("full"), with each renderer.
measure_fades() {  # screen-label window|full
    local where=$1 size=$2
    for renderer in software opengl; do
        settings=()
        [ "$renderer" = opengl ] && settings=(SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1)
        [ "$size" = full ] && settings+=(QX_FULLSCREEN=yes)
        for program in qxsetup qxeditor; do
            : > "$work/fades"
            for _ in $(seq "$runs"); do
                run_program "$program" "${settings[@]}" >/dev/null
                awk -f "$root/bench/fade_steps.awk" "$work/frames" | awk '{ print NR, $0 }' >> "$work/fades"
            done
            declare -n names="fade_names_$program"
            for index in 1 2 3; do
                awk -v i="$index" '$1 == i' "$work/fades" > "$work/this"
                if [ ! -s "$work/this" ]; then
                    row "${names[$((index - 1))]}" "$where" "$renderer" "not found" - - -
                    continue
                fi
                m=$(awk '{ print $5 }' "$work/this" | median)
                low=$(awk '{ print $5 }' "$work/this" | sort -g | head -n1)
                high=$(awk '{ print $5 }' "$work/this" | sort -g | tail -n1)
                mean_step=$(awk '{ s += $6 } END { printf "%.3f", s / NR }' "$work/this")
                longest=$(awk '{ print $7 }' "$work/this" | sort -n | tail -n1)
                dropped=$(awk '{ print $8 }' "$work/this" | median)
                row "${names[$((index - 1))]}" "$where" "$renderer" \
                    "$(printf '%.1f (%.1f-%.1f)' "$m" "$low" "$high")" \
                    "$(awk -v m="$m" -v i="$ideal_ms" 'BEGIN { printf "%.3f", m / i }')" \
                    "$mean_step, longest $longest" "$dropped of 63"
            done
        done
    done
}
echo "Fades: median over $runs runs (range), against 64 frames = $ideal_ms ms"
row fade screen renderer "duration ms (range)" ratio "frames a step" "dropped"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "$(printf -- '-%.0s' {1..24})" \
    "-----------" "$(printf -- '-%.0s' {1..24})" "--------" "-------------------" "-------------"
measure_fades "960x720 window" window
measure_fades "1920x1080 full screen" full
start_xvfb 3840x2160
measure_fades "3840x2160 full screen" full
start_xvfb 1920x1080
echo

# --- 2. Renderers ---------------------------------------------------------------------
renderer_runs=$(( runs < 5 ? runs : 5 ))
echo "Renderers: qxsetup, medians over $renderer_runs runs"
printf '| %-44s | %-10s | %-8s | %-17s | %-19s |\n' renderer "start-up" "peak RSS" \
    "frame at 960x720" "frame at 1920x1080"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "------------" "----------" \
    "-------------------" "---------------------"
measure_renderer() {  # label settings...
    local label=$1
    shift
    : > "$work/startup"; : > "$work/rss"; : > "$work/draw"; : > "$work/drawbig"
    for _ in $(seq "$renderer_runs"); do
        launched=$(run_program qxsetup "$@")
        awk -v l="$launched" 'NR == 1 { print ($2 - l) / 1000; exit }' "$work/frames" >> "$work/startup"
        awk '/Maximum resident/ { print $NF / 1024 }' "$work/time" >> "$work/rss"
        awk '{ print $4 / 1000 }' "$work/frames" | median >> "$work/draw"
        run_program qxsetup "$@" QX_FULLSCREEN=yes >/dev/null
        awk '{ print $4 / 1000 }' "$work/frames" | median >> "$work/drawbig"
    done
    printf '| %-44s | %-10s | %-8s | %-17s | %-19s |\n' "$label" \
        "$(median < "$work/startup" | xargs printf '%.0f ms')" \
        "$(median < "$work/rss" | xargs printf '%.0f MB')" \
        "$(median < "$work/draw" | xargs printf '%.2f ms')" \
        "$(median < "$work/drawbig" | xargs printf '%.2f ms')"
}
measure_renderer "software into shared memory (the default)"
measure_renderer "opengl (SDL's own choice)" SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1
measure_renderer "opengles2" SDL_RENDER_DRIVER=opengles2 SDL_FRAMEBUFFER_ACCELERATION=1
measure_renderer "software on a GL window surface" SDL_RENDER_DRIVER=software \
    SDL_FRAMEBUFFER_ACCELERATION=1
echo

# --- 3. Idle CPU and launch to exit ---------------------------------------------------
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
idle_share() {  # pid: percent of one core over measure_seconds, one decimal
    local before after
    before=$(cpu_ticks "$1")
    sleep "$measure_seconds"
    after=$(cpu_ticks "$1")
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$measure_seconds" \
        'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

(cd "$work/setup" && exec "$bin/qxsetup" >/dev/null 2>&1) &
program_pid=$!
wait_for_window qxsetup >/dev/null
sleep 2
echo "qxsetup idle in its menu: $(idle_share "$program_pid")% of one core over ${measure_seconds} s"
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""

rm -f "$work/editor/BENCH.QX"
(cd "$work/editor" && exec "$bin/qxeditor" bench >/dev/null 2>&1) &
program_pid=$!
wait_for_window qxeditor >/dev/null
sleep 1
xdotool key space  # leaves the help screen
sleep 3            # fade-out, graphics mode, fade-in of the background picture
echo "qxeditor idle in its editing loop: $(idle_share "$program_pid")% of one core over ${measure_seconds} s"
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""

# qxsetup started and left with ESC at once: the key waits in the queue during the fade-in.
start=$(date +%s%N)
(cd "$work/setup" && exec "$bin/qxsetup" >/dev/null 2>&1) &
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
