#!/usr/bin/env bash
# Runs installed programs as a user would, headless, from an empty folder, and checks what
# they answer and write:
#   tools/check-installed.sh PROGRAM_FOLDER DATA_FOLDER VERSION
# PROGRAM_FOLDER holds qxeditor, qxsetup and qxlevel; DATA_FOLDER is share/qxtools with the sample
# setup.qx1 and edback.pcx.
set -euo pipefail
programs=$1
data=$2
version=$3
# shellcheck source=tools/counted-checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/counted-checks.sh" check-installed

# run NAME PROGRAM KEYS WORDS...: runs PROGRAM headless in the empty folder $scratch/NAME
# (made if missing) with the key script KEYS; leaves the exit code in $code and the output
# in $scratch/NAME.out and .err.
run() {
    local name=$1 program=$2 keys=$3
    shift 3
    mkdir -p "$scratch/$name"
    printf '%s' "$keys" > "$scratch/$name.keys"
    code=0
    # What ESC would keep goes to the scratch folder, never the data folder of the person.
    (cd "$scratch/$name" && env -u DISPLAY -u WAYLAND_DISPLAY QX_VIDEO=headless \
        QX_KEYS="$scratch/$name.keys" QX_SHOTS="$scratch/$name.shots" XDG_DATA_HOME="$scratch/data" \
        "$programs/$program" "$@" > "$scratch/$name.out" 2> "$scratch/$name.err") || code=$?
}

expect_code() {
    [ "$code" -eq "$2" ] || fail "$1: exit code $code, expected $2 ($(head -c 300 "$scratch/$1.err"))"
}

expect_no_files() {
    [ -z "$(ls -A "$scratch/$1")" ] || fail "$1: left files: $(ls -A "$scratch/$1" | tr '\n' ' ')"
}

expect_file() {
    local name=$1 file=$2 content=$3
    if [ ! -f "$scratch/$name/$file" ]; then
        fail "$name: no $file"
    elif [ "$(od -An -c "$scratch/$name/$file")" != "$(printf "$content" | od -An -c)" ]; then
        fail "$name: $file holds $(od -An -c "$scratch/$name/$file" | tr -s ' ')"
    fi
}

# The window host's module is found beside the installed programs: asked for a window on a
# display that does not exist, a program opens none and says so, but has loaded the module.
for program in qxeditor qxsetup; do
    mkdir -p "$scratch/$program-window"
    code=0
    (cd "$scratch/$program-window" && QX_VIDEO=window DISPLAY=:no-such-display \
        "$programs/$program" </dev/null > "$scratch/$program-window.out" \
        2> "$scratch/$program-window.err") || code=$?
    expect_code "$program-window" 254
    if grep -q "cannot be loaded" "$scratch/$program-window.err"; then
        fail "$program: $(head -c 300 "$scratch/$program-window.err")"
    fi
done

for program in qxeditor qxsetup; do
    run "$program-help" "$program" "" --help
    expect_code "$program-help" 0
    head -n 1 "$scratch/$program-help.out" | grep -q "^Usage: $program " ||
        fail "$program --help: $(head -n 1 "$scratch/$program-help.out")"
    expect_no_files "$program-help"

    run "$program-version" "$program" "" --version
    expect_code "$program-version" 0
    [ "$(cat "$scratch/$program-version.out")" = "$program (qxtools) $version" ] ||
        fail "$program --version: $(cat "$scratch/$program-version.out")"

    run "$program-option" "$program" "<Enter>!<Space>nQ" --frobnicate
    expect_code "$program-option" 2
    [ "$(wc -l < "$scratch/$program-option.err")" -eq 1 ] ||
        fail "$program --frobnicate: not one line on stderr"
    grep -q "usage: $program" "$scratch/$program-option.err" || fail "$program: no usage line"
    expect_no_files "$program-option"
done

# The editor from an empty folder: the built-in background, the same as the shipped one.
run editor-empty qxeditor "<Enter><Shot editing>!<Space>nQ" castle
expect_code editor-empty 0
expect_file editor-empty CASTLE.QX '#1\r\n$1\r\n15\r\n10\r\nn\r\n'
mkdir -p "$scratch/editor-shipped"
cp "$data/edback.pcx" "$scratch/editor-shipped/"
run editor-shipped qxeditor "<Enter><Shot editing>!<Space>nQ" castle
expect_code editor-shipped 0
cmp -s "$scratch/editor-empty.shots/editing.vga" "$scratch/editor-shipped.shots/editing.vga" ||
    fail "the built-in background is not the shipped edback.pcx"
# A file that is no picture leaves the editor on black: the built-in one must show more.
mkdir -p "$scratch/editor-black"
printf 'no picture' > "$scratch/editor-black/edback.pcx"
run editor-black qxeditor "<Enter><Shot editing>!<Space>nQ" castle
expect_code editor-black 0
if cmp -s "$scratch/editor-empty.shots/editing.vga" "$scratch/editor-black.shots/editing.vga"; then
    fail "the editing screen of an empty folder has no background"
fi

# The level just made, continued and left with Q, then checked and drawn by qxlevel.
cp -r "$scratch/editor-empty" "$scratch/editor-continue"
run editor-continue qxeditor "<Enter>Q" --continue castle
expect_code editor-continue 0
expect_file editor-continue CASTLE.QX '#1\r\n$1\r\n15\r\n10\r\nn\r\n'
code=0
(cd "$scratch/editor-continue" && "$programs/qxlevel" check CASTLE.QX > ../level-check.out 2>&1) ||
    code=$?
[ "$code" -eq 0 ] && [ ! -s "$scratch/level-check.out" ] ||
    fail "qxlevel check: exit code $code, $(head -c 300 "$scratch/level-check.out")"
code=0
(cd "$scratch/editor-continue" && "$programs/qxlevel" render CASTLE.QX -o castle.png \
    > ../level-render.out 2>&1) || code=$?
[ "$code" -eq 0 ] && [ "$(head -c 4 "$scratch/editor-continue/castle.png" | od -An -c | tr -d ' ')" = \
    "211PNG" ] || fail "qxlevel render: exit code $code, $(head -c 300 "$scratch/level-render.out")"
[ "$("$programs/qxlevel" --version)" = "qxlevel (qxtools) $version" ] || fail "qxlevel --version"
"$programs/qxlevel" --help | head -n 1 | grep -q "^Usage: qxlevel " || fail "qxlevel --help"
code=0
"$programs/qxlevel" --frobnicate > /dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "qxlevel --frobnicate: exit code $code, expected 2"

run editor-dashes qxeditor "<Enter>!<Space>nQ" -- -x
expect_code editor-dashes 0
expect_file editor-dashes -X.QX '#1\r\n$1\r\n15\r\n10\r\nn\r\n'

run editor-at qxeditor "<Enter>@<Space>sQ" castle
expect_code editor-at 0
expect_file editor-at CASTLE.QX '#1\r\n$2\r\n15\r\n10\r\ns\r\n'

run editor-no-name qxeditor ""
expect_code editor-no-name 1
grep -q "NO FILE NAME SPECIFIED!" "$scratch/editor-no-name.err" || fail "no-name: no message"
expect_no_files editor-no-name

mkdir -p "$scratch/editor-exists"
printf 'keep\r\n' > "$scratch/editor-exists/castle.qx"
run editor-exists qxeditor "" castle
expect_code editor-exists 80
expect_file editor-exists castle.qx 'keep\r\n'

mkdir -p "$scratch/editor-background/EDBACK.PCX"
run editor-background qxeditor "<Enter><Space>" castle
expect_code editor-background 2
grep -q "Unable to find file." "$scratch/editor-background.err" || fail "background: no message"
[ ! -e "$scratch/editor-background/CASTLE.QX" ] || fail "background: a level file was made"

# The setup screen: the missing file named, then the sample saved unchanged.
run setup-missing qxsetup "<Esc>"
expect_code setup-missing 2
grep -qx "Runtime error 2 (file not found): setup.qx1" "$scratch/setup-missing.err" ||
    fail "setup-missing: $(cat "$scratch/setup-missing.err")"
mkdir -p "$scratch/setup-sample"
cp "$data/setup.qx1" "$scratch/setup-sample/"
run setup-sample qxsetup "<Down*5><Enter>"
expect_code setup-sample 0
cmp -s "$data/setup.qx1" "$scratch/setup-sample/setup.qx1" || fail "the saved sample changed"

end_checks "$programs" "the programs in $programs behave"
