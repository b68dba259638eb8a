#!/bin/bash
# Measures the terminal host in a real terminal (a tmux pane): the bytes qxsetup sends for
# its start with the fade-in and for its exit, the CPU an idle qxsetup uses, and the bytes
# of qxdemo's graphics fade-in in a 320x100 pane.
# Usage: bench/terminal_host.sh [build folder]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/${1:-build}/bin"
work=$(mktemp -d)
socket="qxbench-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmux_ kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

cp "$root/assets/setup.qx1" "$work/"
size() { stat -c %s "$1"; }

# Waits until the pane's output file has not grown for a second.
settle() {
    local last=-1 now
    while now=$(size "$1"); [ "$now" != "$last" ]; do
        last=$now
        sleep 1
    done
}

# qxsetup, 80x25, 24-bit colour.
tmux_ new-session -d -x 80 -y 25 -c "$work" -e COLORTERM=truecolor \
    "$bin/qxsetup; sleep 600"
tmux_ pipe-pane -o "cat > '$work/setup.out'"
sleep 0.5
settle "$work/setup.out"
start=$(size "$work/setup.out")

shell=$(tmux_ display -p '#{pane_pid}')
program=$(cat "/proc/$shell/task/$shell/children" | awk '{print $1}')
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$program/stat")
sleep 10
after=$(awk '{print $14 + $15}' "/proc/$program/stat")
cpu=$(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }')

tmux_ send-keys Escape
sleep 0.5
settle "$work/setup.out"
exit_bytes=$(( $(size "$work/setup.out") - start ))
tmux_ kill-server

# qxdemo's graphics in a 320x100 pane: ENTER leaves its text screen for the fade-in.
tmux_ new-session -d -x 320 -y 100 -c "$work" -e COLORTERM=truecolor "$bin/qxdemo; sleep 600"
tmux_ pipe-pane -o "cat > '$work/demo.out'"
sleep 0.5
settle "$work/demo.out"
text=$(size "$work/demo.out")
tmux_ send-keys Enter
sleep 0.5
settle "$work/demo.out"
graphics=$(( $(size "$work/demo.out") - text ))

echo "qxsetup 80x25 24-bit: start and fade-in $start bytes, exit (fade-out, fade-in) $exit_bytes bytes"
echo "qxsetup idle: ${cpu}% of one core"
echo "qxdemo 320x100 24-bit: graphics with its fade-in $graphics bytes"
