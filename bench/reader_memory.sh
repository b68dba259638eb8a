#!/usr/bin/env bash
# Peak memory (maximum resident set size, from /usr/bin/time -v) and time of the readers of
# long inputs: qxlevel and qxeditor --continue on a level file of about 100 MB, and the
# headless host on key scripts of 10 MB and 100 MB and on QX_KEYS=/dev/zero.
#   bench/reader_memory.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
for program in qxlevel qxeditor; do
    [ -x "$bin/$program" ] || { echo "no $bin/$program: build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# A level of about 100 MB: bricks over the whole field, again and again, then a start.
python3 - <<'EOF'
lines = []
for y in range(10, 180, 10):
    for x in range(15, 305, 10):
        lines.append(f"{x}\r\n{y}\r\n")
block = "".join(lines).encode()
with open("BIG.QX", "wb") as out:
    out.write(b"#1\r\n")
    size = 4
    while size + len(block) <= 100_000_000:
        out.write(block)
        size += len(block)
    out.write(b"$1\r\n15\r\n10\r\nn\r\n")
with open("ten.keys", "wb") as out:  # 10 MB of letters the editing loop ignores
    out.write(b"<Enter>" + b"x" * (10_000_000 - 7))
EOF
truncate -s 100000000 hundred.keys  # 100 MB (sparse): refused before it is read

# Runs a command under /usr/bin/time -v; prints its peak memory, time and exit code.
measure() {
    local what=$1
    shift
    local code=0
    /usr/bin/time -v -o time.txt "$@" >out.txt 2>err.txt || code=$?
    local rss seconds
    rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' time.txt)
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' time.txt)
    printf '%-44s %9s KiB %10s  exit %s\n' "$what" "$rss" "$seconds" "$code"
}

size=$(stat -c %s BIG.QX)
echo "level file: $size bytes; peak resident memory, wall time, exit code"
measure "qxlevel check (100 MB level)" "$bin/qxlevel" check BIG.QX
measure "qxlevel info (100 MB level)" "$bin/qxlevel" info BIG.QX
measure "qxlevel render (100 MB level)" "$bin/qxlevel" render BIG.QX -o big.png
printf '<Enter>Q' >quit.keys
measure "qxeditor --continue (100 MB level)" \
    env QX_VIDEO=headless QX_KEYS=quit.keys "$bin/qxeditor" --continue big
printf '<Enter><Bksp><Ctrl+Y>Q' >undo.keys
measure "qxeditor --continue, undo and redo (100 MB)" \
    env QX_VIDEO=headless QX_KEYS=undo.keys "$bin/qxeditor" --continue big
measure "qxeditor, 10 MB key script" env QX_VIDEO=headless QX_KEYS=ten.keys "$bin/qxeditor" ten
measure "qxeditor, 100 MB key script (refused)" \
    env QX_VIDEO=headless QX_KEYS=hundred.keys "$bin/qxeditor" hundred
measure "qxeditor, QX_KEYS=/dev/zero (refused)" \
    env QX_VIDEO=headless QX_KEYS=/dev/zero "$bin/qxeditor" zero
printf '<Enter><Wait 4294967295>Q' >wait.keys
measure "qxeditor, <Wait 4294967295>" env QX_VIDEO=headless QX_KEYS=wait.keys "$bin/qxeditor" wait
measure "for scale: qxlevel --version" "$bin/qxlevel" --version
