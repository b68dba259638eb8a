#!/bin/bash
# Measures the terminal host in a real terminal (a tmux pane): the bytes qxsetup sends for
# its start with the fade-in and for its exit, the CPU an idle qxsetup uses, and the bytes
# qxeditor sends from its help screen to the faded-in editing screen, in a 320x100 and in
# an 80x25 pane.
# Usage: bench/terminal_host.sh [build folder]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/${1:-build}/bin"
work=$(mktemp -d)
# Each pane gets a tmux server of its own (a new one never meets a server still going away).
socket="qxbench-$$-0"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
next_server() { tmux_ kill-server 2>/dev/null || true; socket="qxbench-$$-$((${socket##*-} + 1))"; }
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

# The CPU share of one core the pane's program uses over 10 s.
idle_cpu() {
    local shell program before after
    shell=$(tmux_ display -p '#{pane_pid}')
    program=$(awk '{print $1}' "/proc/$shell/task/$shell/children")
    before=$(awk '{print $14 + $15}' "/proc/$program/stat")
    sleep 10
    after=$(awk '{print $14 + $15}' "/proc/$program/stat")
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }'
}

# qxsetup, 80x25, 24-bit colour.
tmux_ new-session -d -x 80 -y 25 -c "$work" -e COLORTERM=truecolor \
    "$bin/qxsetup; sleep 600"
tmux_ pipe-pane -o "cat > '$work/setup.out'"
sleep 0.5
settle "$work/setup.out"
start=$(size "$work/setup.out")

cpu=$(idle_cpu)

tmux_ send-keys Escape
sleep 0.5
settle "$work/setup.out"
exit_bytes=$(( $(size "$work/setup.out") - start ))
next_server

# qxeditor: ENTER on its help screen fades the text out and the editing screen in.
cp "$root/${1:-build}/assets/edback.pcx" "$work/"
editor() {
    rm -f "$work"/*.QX "$work/editor.out"
    tmux_ new-session -d -x "$1" -y "$2" -c "$work" -e COLORTERM=truecolor \
        "$bin/qxeditor castle; sleep 600"
    tmux_ pipe-pane -o "cat > '$work/editor.out'"
    sleep 0.5
    settle "$work/editor.out"
    local help
    help=$(size "$work/editor.out")
    tmux_ send-keys Enter
    sleep 0.5
    settle "$work/editor.out"
    echo "$(( $(size "$work/editor.out") - help )) $(idle_cpu)"
    tmux_ kill-server
}
read -r editor_full editor_cpu < <(editor 320 100)
next_server
read -r editor_small _ < <(editor 80 25)

echo "qxsetup 80x25 24-bit: start and fade-in $start bytes, exit (fade-out, fade-in) $exit_bytes bytes"
echo "idle in the menu / editing loop: qxsetup ${cpu}%, qxeditor ${editor_cpu}% of one core"
echo "qxeditor 24-bit, help screen to editing screen (text fade-out, picture fade-in):" \
    "320x100 $editor_full bytes, 80x25 $editor_small bytes"
