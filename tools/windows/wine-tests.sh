#!/usr/bin/env bash
# Runs the Windows programs of the package under Wine and checks them against the Linux
# build's programs: each headless case runs both ways, in two folders prepared alike, with
# the same key script, and must leave the same exit code, the same files (names and bytes),
# the same snapshots and the same messages (line ends aside: Windows writes CR LF on the
# console). Then, on a private X server, the window opens and an editor session typed with
# xdotool writes the expected level file; desktop starts leave no console window; the window
# opens at its size at 96 and 192 DPI; the installer is installed, used and uninstalled
# (wine-tests-installer.sh). Before those, the release's sums and texts and README.txt's
# paths are checked.
#
#   tools/windows/wine-tests.sh [BUILD_WINDOWS_DIR]     (default: build-windows)
#
# Called by ./tools/build-windows.sh --test after the package is built. The Linux programs
# come from build/ (the default preset), built here when needed. The Wine prefix is kept in
# ${QX_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qxtools/wine64}/<wine version>, made once;
# runs that share it wait for each other. QX_WINE_TESTS_KEEP=1 keeps the test folders.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(cd "${1:-$root/build-windows}" && pwd)
packages=(wine64 xvfb xdotool openbox x11-utils x11-apps tmux unzip)

log() { printf 'wine-tests [%3ss]: %s\n' "$SECONDS" "$*" >&2; }
die() { log "error: $*"; exit 1; }

# --- What the tests need ------------------------------------------------------------------------

"$root/tools/install-deps.sh" "${packages[@]}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] && [ -x "$wineserver" ] || die "wine64 is installed but not found"

shopt -s nullglob
packaged=("$out"/package/qxtools-*-win64)
shopt -u nullglob
[ ${#packaged[@]} -eq 1 ] || die "no unpacked package in $out/package (run tools/build-windows.sh)"
windows_bin=${packaged[0]}

log "Linux programs (build/)"
"$root/tools/install-deps.sh"
(cd "$root" && cmake --preset default >/dev/null &&
    cmake --build --preset default -j "${QX_JOBS:-$(nproc)}" --target qxeditor qxsetup qxlevel >/dev/null) ||
    die "the Linux build failed"
linux_bin=$root/build/bin
edback=$root/build/assets/edback.pcx

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qx-wine-tests.XXXXXX")
xvfb_pid=""
wm_pid=""
tmux_socket=qx-wine-tests-$$
stick_drive=""
# shellcheck disable=SC2317  # called by the trap
cleanup() {
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    # A run that ended with the installer's programs installed in the prefix takes them away.
    if [ -n "${installed_msi:-}" ]; then
        timeout 300 "$wine" msiexec /x "$installed_msi" /qn >/dev/null 2>&1 || true
    fi
    # A run that ended with the prefix at 192 DPI (the HiDPI case) gives it back its 96.
    if [ "${dpi_changed:-}" = 1 ]; then
        timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d 96 /f >/dev/null 2>&1 || true
    fi
    "$wineserver" -k 2>/dev/null || true
    if [ -n "$stick_drive" ]; then rm -f "$stick_drive"; fi
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    if [ "${QX_WINE_TESTS_KEEP:-}" = 1 ]; then log "test folders kept: $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT

# --- The Wine prefix -----------------------------------------------------------------------------

wine_version=$("$wine" --version 2>/dev/null | sed 's/[^A-Za-z0-9.-]\{1,\}/_/g; s/_$//')
cache=${QX_WINE_CACHE:-${XDG_CACHE_HOME:-${HOME:?}/.cache}/qxtools/wine64}
# Mono and Gecko, which Wine would offer to fetch, are switched off.
export WINEPREFIX=$cache/$wine_version WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
mkdir -p "$cache"
exec 9>"$cache/.lock"
if ! flock -n 9; then
    log "waiting for another run that uses $cache"
    flock 9
fi
if [ ! -f "$WINEPREFIX/.complete" ]; then
    log "making the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    if ! env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$wine" wineboot --init \
            >"$tmp/wineboot.log" 2>&1 9>&-; then
        "$wineserver" -w 9>&- || true
        cat "$tmp/wineboot.log" >&2
        die "the Wine prefix could not be made"
    fi
    "$wineserver" -w 9>&-
    touch "$WINEPREFIX/.complete"
fi
# Wine brings a zlib1.dll of its own and would load it instead of the package's: the programs
# are told to take the package's (only they: Wine's own programs need Wine's). Noted in the
# prefix once per list of programs, so that a prefix made before a program was added learns it.
programs=(qxeditor.exe qxsetup.exe qxlevel.exe)
overrides=$WINEPREFIX/.zlib1-native-for-$(IFS=-; echo "${programs[*]}")
if [ ! -f "$overrides" ]; then
    for program in "${programs[@]}"; do
        if ! env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$wine" reg add \
                "HKCU\\Software\\Wine\\AppDefaults\\$program\\DllOverrides" /v zlib1 /d native /f \
                >>"$tmp/wineboot.log" 2>&1 9>&-; then
            cat "$tmp/wineboot.log" >&2
            die "Wine's settings for $program could not be made"
        fi
    done
    "$wineserver" -w 9>&-
    touch "$overrides"
fi

# --- Headless cases ------------------------------------------------------------------------------

failures=0
fail() { log "FAILED: $*"; failures=$((failures + 1)); }

# The window's settings and the folder the choosers remember, in the prefix's %APPDATA%;
# the levels ESC threw away, in its %LOCALAPPDATA%.
wine_appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/qxtools
wine_abandoned=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/qxtools/abandoned

# A Windows path for a path of this machine: Wine's drive Z: is the root folder.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# run_side SIDE DIR PROGRAM WORDS...: one run in the work folder DIR/$folder with the key
# script DIR/keys.txt; leaves DIR/rc, DIR/out, DIR/err and the snapshots in DIR/shots.
run_side() {
    local side=$1 dir=$2 program=$3
    shift 3
    local status=0
    # The folder the choosers remember: the Linux side's in DIR/config, the Windows side's
    # in the prefix's %APPDATA%, emptied first.
    # The levels ESC keeps: the Linux side's in DIR/data, the Windows side's emptied first.
    rm -f "$wine_appdata/chooser.ini"
    rm -rf "$wine_abandoned"
    if [ "$side" = linux ]; then
        (cd "$dir/$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u QX_KEYS -u QX_SHOTS \
            XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
            QX_VIDEO="$video" QX_KEYS="$dir/keys.txt" QX_SHOTS="$dir/shots" \
            timeout 120 "$linux_bin/$program" "$@" >"$dir/out" 2>"$dir/err" 9>&-) || status=$?
    else
        (cd "$dir/$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u QX_KEYS -u QX_SHOTS \
            QX_VIDEO="$video" QX_KEYS="$(windows_path "$dir/keys.txt")" \
            QX_SHOTS="$(windows_path "$dir/shots")" \
            timeout 120 "$wine" "$windows_bin/$program.exe" "$@" >"$dir/out" 2>"$dir/err" 9>&-) ||
            status=$?
    fi
    echo "$status" >"$dir/rc"
}

# What a program prints the same on both sides: without the lines that name where each
# system keeps what could not be saved (the user's data folder) and its copy command, which
# the cases that keep something check on their own.
common_lines() {
    grep -v -e '^qxsetup: if it still cannot, the settings will be kept in ' \
        -e '^The settings are kept in ' -e '^The level and the record it could not take ' \
        -e '^cp -- ' -e '^copy /Y ' || true
}

# check NAME PROGRAM EXPECTED_EXIT SCRIPT PREPARE [WORDS...]: runs the case both ways and
# compares. EXPECTED_EXIT "=" takes the Linux program's exit code, whatever it is. PREPARE
# is a function that fills the work folder it is given. The work folder is named $folder,
# so that a case can give it any name.
check() {
    local name=$1 program=$2 expected=$3 script=$4 prepare=$5
    shift 5
    local side dir
    for side in linux windows; do
        dir=$tmp/$name/$side
        mkdir -p "$dir/$folder"
        printf '%s' "$script" >"$dir/keys.txt"
        "$prepare" "$dir/$folder"
        run_side "$side" "$dir" "$program" "$@"
    done
    local linux=$tmp/$name/linux windows=$tmp/$name/windows ok=true
    if [ "$expected" = "=" ]; then expected=$(cat "$linux/rc"); fi
    for side in linux windows; do
        if [ "$(cat "$tmp/$name/$side/rc")" != "$expected" ]; then
            fail "$name: $side exit code $(cat "$tmp/$name/$side/rc"), not $expected;" \
                "stderr: $(head -c 400 "$tmp/$name/$side/err")"
            ok=false
        fi
    done
    if ! diff -r "$linux/$folder" "$windows/$folder" >"$tmp/$name/files.diff" 2>&1; then
        fail "$name: the folders differ: $(head -c 600 "$tmp/$name/files.diff")"
        ok=false
    fi
    if [ -d "$linux/shots" ] || [ -d "$windows/shots" ]; then
        if ! diff -r "$linux/shots" "$windows/shots" >"$tmp/$name/shots.diff" 2>&1; then
            fail "$name: the snapshots differ: $(head -c 600 "$tmp/$name/shots.diff")"
            ok=false
        fi
    fi
    local stream
    for stream in out err; do
        # own_stderr=1: each side names its own place of the sample; checked by the case.
        if [ "$stream" = err ] && [ "${own_stderr:-}" = 1 ]; then continue; fi
        if ! diff <(common_lines <"$linux/$stream") <(tr -d '\r' <"$windows/$stream" | common_lines) \
                >"$tmp/$name/$stream.diff" 2>&1; then
            fail "$name: std$stream differs: $(head -c 600 "$tmp/$name/$stream.diff")"
            ok=false
        fi
    done
    if $ok; then log "ok: $name"; fi
}

# expect_bytes NAME FILE BYTES: the file the case left on both sides holds exactly BYTES.
expect_bytes() {
    local name=$1 file=$2 side
    printf '%s' "$3" >"$tmp/$name/expected"
    for side in linux windows; do
        if ! cmp -s "$tmp/$name/expected" "$tmp/$name/$side/$folder/$file"; then
            fail "$name: $side $file is not as expected:" \
                "$(od -c "$tmp/$name/$side/$folder/$file" 2>&1 | head -4)"
        fi
    done
}

# expect_lines NAME FILE LINES...: the file holds these lines, each ended by CR LF.
expect_lines() {
    local name=$1 file=$2
    shift 2
    local bytes
    printf -v bytes '%s\r\n' "$@"
    expect_bytes "$name" "$file" "$bytes"
}

# expect_files NAME NAMES...: the work folder holds exactly these files, on both sides.
expect_files() {
    local name=$1 side
    shift
    local want
    want=$(printf '%s\n' "$@" | LC_ALL=C sort)
    for side in linux windows; do
        if [ "$(cd "$tmp/$name/$side/$folder" && LC_ALL=C ls -A)" != "$want" ]; then
            fail "$name: $side leaves $(cd "$tmp/$name/$side/$folder" && ls -A | tr '\n' ' ')"
        fi
    done
}

printf -v setup_file '%s\r\n' 3 1000 20 50 10 10 100 3 500 1 500 1000 300
with_background() { cp "$edback" "$1/edback.pcx"; }
with_background_and_castle() { with_background "$1"; printf '#1\r\n' >"$1/castle.qx"; }
# A background of the folder's own, spelt in capitals: edback.pcx with its palette (the
# last 768 bytes) replaced by one of a single grey.
with_own_background() {
    head -c -768 "$edback" >"$1/EDBACK.PCX"
    head -c 768 /dev/zero | tr '\000' '\200' >>"$1/EDBACK.PCX"
}
with_setup() { printf '%s' "$setup_file" >"$1/setup.qx1"; }
with_setup_and_keys() { with_setup "$1"; printf 'old 1' >"$1/p1keys.qx1"; printf 'old 2' >"$1/p2keys.qx1"; }
with_upper_setup() { printf '%s' "$setup_file" >"$1/SETUP.QX1"; }
with_bad_setup() { printf '3\r\n12abc\r\n' >"$1/setup.qx1"; }
with_read_only_setup() { with_setup "$1"; chmod 0444 "$1/setup.qx1"; }
nothing() { :; }

video=headless
folder=work
log "headless cases: Windows under Wine against Linux"

check level-13-lines qxeditor 0 \
    '<Enter><Space><Right><Space>b3<Down><Space><Shot placed>!<Right*3><Down*2><Space>eQ' \
    with_background level1
expect_lines level-13-lines LEVEL1.QX '#1' 15 10 25 10 '#11' '#13' 25 20 '$1' 28 22 e

check level-break-keeps-lines qxeditor 255 '<Enter><Space><Right><Space>b!<Break><Space>n' \
    with_background castle
expect_lines level-break-keeps-lines CASTLE.QX '#1' 15 10 25 10 '#11' '$1'

check level-escape-deletes qxeditor 0 '<Enter><Space>b<Right><Space>!<Space>n<Esc>' \
    with_background castle
expect_files level-escape-deletes edback.pcx

check level-help-screen qxeditor 0 '<Shot help><Esc><Esc>' with_background 'C:\LEVELS\Castle.lev'

# The background: the folder's own first, in any case of its name; without one the
# built-in picture.
check level-own-background qxeditor 0 '<Enter><Shot editing>!<Space>eQ' with_own_background castle
check level-built-in-background qxeditor 0 '<Enter><Shot editing>!<Space>eQ' nothing castle
expect_files level-built-in-background CASTLE.QX
if cmp -s "$tmp/level-own-background/windows/shots/editing.dac" \
        "$tmp/level-built-in-background/windows/shots/editing.dac"; then
    fail "level-own-background: the folder's own EDBACK.PCX was not shown"
fi

# Refused: a level file of that name in any case exists already; names that are not DOS
# names of the current folder.
check level-exists-any-case qxeditor = '' with_background_and_castle CASTLE
expect_lines level-exists-any-case castle.qx '#1'
expect_files level-exists-any-case castle.qx edback.pcx
number=0
for word in '../escape' 'sub/../../escape' '..\escape' 'a:b.c' 'a*b'; do
    number=$((number + 1))
    check "level-name-$number" qxeditor = '<Enter>!<Space>eQ' with_background "$word"
done

# Continuing a level: what is typed is added at its end; ESC takes away only what this
# run added; a read-only or a missing level is refused.
with_level() { with_background "$1"; printf '#1\r\n$1\r\n15\r\n10\r\nn\r\n' >"$1/castle.qx"; }
with_read_only_level() { with_level "$1"; chmod 0444 "$1/castle.qx"; }
check continue-adds qxeditor 0 '<Enter><Right><Down><Space>5<Space>!<Right><Space>sc<Down><Space>Q' \
    with_level --continue castle
expect_lines continue-adds castle.qx '#1' '$1' 15 10 n '#5' 25 20 '$1' 26 20 s '#21' 25 30
check continue-escape-cuts-back qxeditor 0 '<Enter><Space><Right><Space>!<Space>s<Esc>' \
    with_level '--continue=C:\LEVELS\Castle.lev'
expect_lines continue-escape-cuts-back castle.qx '#1' '$1' 15 10 n
check continue-read-only qxeditor = '<Enter><Space>Q' with_read_only_level --continue castle
expect_lines continue-read-only castle.qx '#1' '$1' 15 10 n
check continue-missing qxeditor 2 '<Enter>' with_background --continue castle

# Device names are refused with 5 and nothing is made; a name that only looks like one
# is an ordinary level.
for case in con:5 NUL:5 aux.qx:5 Lpt1:5 com9:5 clock\$:5 lpt10:0 cons:0; do
    check "level-device-${case%:*}" qxeditor "${case#*:}" '<Enter>!<Space>eQ' with_background \
        "${case%:*}"
done
expect_files level-device-con edback.pcx
expect_files level-device-aux.qx edback.pcx

# Both players' keys, and every value of every value screen changed, then saved.
session='<Enter>wsadmbl<Space><Down><Enter>ikjlnvcx'
session+='<Down*2><Enter><Right><Down><Right><Down><Right><Shot start><Esc>'
session+='<Down*3><Enter><Right><Down><Right><Down><Right><Down><Right><Down><Right><Down><Right>'
session+='<Down><Right><Shot options><Esc>'
session+='<Down*4><Enter><Right><Down><Right><Down><Right><Shot costs><Esc>'
check setup-every-screen qxsetup 0 "$session<Down*5><Enter>" with_setup_and_keys
expect_lines setup-every-screen setup.qx1 4 1100 25 55 11 15 150 4 600 2 600 1100 400
expect_lines setup-every-screen p1keys.qx1 w s a d m b l ' '
expect_lines setup-every-screen p2keys.qx1 i k j l n v c x
expect_files setup-every-screen p1keys.qx1 p2keys.qx1 setup.qx1

check setup-escape-saves-nothing qxsetup 0 "$session<Esc>" with_setup_and_keys
expect_bytes setup-escape-saves-nothing setup.qx1 "$setup_file"
expect_bytes setup-escape-saves-nothing p1keys.qx1 'old 1'

rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/qxtools/unsaved"
check setup-read-only-refused qxsetup 5 '<Down*2><Enter><Right><Esc><Down*5><Enter>' \
    with_read_only_setup
expect_bytes setup-read-only-refused setup.qx1 "$setup_file"
expect_files setup-read-only-refused setup.qx1
# The session's settings are kept in the user's data folder (%LOCALAPPDATA% on Windows),
# where stderr says, and the copy command it gives puts them in place.
kept_setup() {
    local side=$1 err=$tmp/setup-read-only-refused/$1/err kept
    kept=$(tr -d '\r' <"$err" | sed -n 's/^The settings are kept in \(.*\) (setup\.qx1)\..*/\1/p')
    # C:\ is the prefix's drive_c.
    if [ "$side" = windows ]; then kept=$WINEPREFIX/drive_c/${kept#C:\\}; kept=${kept//\\//}; fi
    printf '%s' "$kept"
}
for side in linux windows; do
    kept=$(kept_setup "$side")
    if [ -z "$kept" ] || ! cmp -s "$kept/setup.qx1" "$tmp/setup-read-only-refused/linux/data/qxtools/unsaved/"*/setup.qx1 ||
        cmp -s "$kept/setup.qx1" <(printf '%s' "$setup_file"); then
        fail "setup-read-only-refused: $side did not keep the session's setup.qx1: $(cat "$tmp/setup-read-only-refused/$side/err")"
    fi
done
copy=$(tr -d '\r' <"$tmp/setup-read-only-refused/windows/err" | grep '^copy /Y ')
chmod 0644 "$tmp/setup-read-only-refused/windows/$folder/setup.qx1"
printf '%s\r\n' "$copy" >"$tmp/setup-read-only-refused/put-in-place.bat"
(cd "$tmp/setup-read-only-refused/windows/$folder" &&
    "$wine" cmd /c "$(windows_path "$tmp/setup-read-only-refused/put-in-place.bat")" \
        >/dev/null 2>&1)
if ! cmp -s "$tmp/setup-read-only-refused/windows/$folder/setup.qx1" "$(kept_setup windows)/setup.qx1"; then
    fail "setup-read-only-refused: Windows' command did not put the settings in place: $copy"
fi

with_read_only_keys() { with_setup "$1"; printf 'old 1' >"$1/p1keys.qx1"; chmod 0444 "$1/p1keys.qx1"; }
check setup-read-only-keys qxsetup = '<Enter>wsadmbl<Space><Down*5><Enter>' with_read_only_keys
expect_bytes setup-read-only-keys p1keys.qx1 'old 1'
with_folder_setup() { mkdir "$1/setup.qx1"; }
check setup-folder-named-setup.qx1 qxsetup = '<Esc>' with_folder_setup

# What a save of a program no longer running left behind goes with the next save; a link
# named setup.qx1 is refused as every writer refuses links (error 5): the link stays, and
# what it leads to is kept as it was.
with_leftover() { with_setup "$1"; printf 'half' >"$1/.qxtools-save-999999999-0123456789ab"; }
check setup-leftover-removed qxsetup 0 '<Down*2><Enter><Right><Esc><Down*5><Enter>' with_leftover
expect_files setup-leftover-removed setup.qx1
with_linked_setup() { with_setup "$1/.."; ln -s ../setup.qx1 "$1/setup.qx1"; }
check setup-link-refused qxsetup 5 '<Down*2><Enter><Right><Esc><Down*5><Enter>' with_linked_setup
for side in linux windows; do
    if [ ! -L "$tmp/setup-link-refused/$side/work/setup.qx1" ] ||
        ! cmp -s "$tmp/setup-link-refused/$side/setup.qx1" <(printf '%s' "$setup_file"); then
        fail "setup-link-refused: $side did not leave the link and its file as they were"
    fi
done

# A file with a second name is written in place, so that both names keep showing the same
# bytes; a folder that takes no new file holding a file that may be written: in place too.
with_linked_keys() {
    with_setup "$1"
    printf 'old 1' >"$1/p1keys.qx1"
    ln -f "$1/p1keys.qx1" "$1/../second-name"
}
check setup-hard-link-kept qxsetup 0 '<Enter>wsadmbl<Space><Down*5><Enter>' with_linked_keys
expect_lines setup-hard-link-kept p1keys.qx1 w s a d m b l ' '
for side in linux windows; do
    if ! cmp -s "$tmp/setup-hard-link-kept/$side/second-name" \
            "$tmp/setup-hard-link-kept/$side/$folder/p1keys.qx1"; then
        fail "setup-hard-link-kept: $side parted the file's two names"
    fi
done

own_stderr=1 check setup-missing qxsetup 2 '<Esc>' nothing
expect_files setup-missing
# Neither build folder holds the sample its program names when installed: both name the
# chooser, which offers the game's usual settings.
for side in linux:'run qxsetup --choose to make one' \
    windows:'run qxsetup --choose to make one'; do
    if ! head -1 "$tmp/setup-missing/${side%%:*}/err" | tr -d '\r' |
        grep -qx 'Runtime error 2 (file not found): setup.qx1' ||
        ! grep -qF "${side#*:}" "$tmp/setup-missing/${side%%:*}/err"; then
        fail "setup-missing: ${side%%:*} stderr: $(cat "$tmp/setup-missing/${side%%:*}/err")"
    fi
done

check setup-upper-case-kept qxsetup 0 '<Down*2><Enter><Right><Esc><Down*5><Enter>' \
    with_upper_setup
expect_files setup-upper-case-kept SETUP.QX1

check setup-bad-number qxsetup 106 '<Esc>' with_bad_setup

check setup-usage-error qxsetup 2 '' with_setup -x
check setup-version qxsetup 0 '' with_setup --version

# qxlevel: check, info and render give the same messages, exit codes and PNG bytes. Two levels
# of every kind of line, one the editor could not have written, and a folder with a
# background of its own. (A missing file is told in each system's own words.)
printf -v level_castle '%s\r\n' '#1' 15 10 25 10 '#11' '#13' 25 20 '$1' 28 22 e '#21' 35 30 \
    '$2' 105 95 w
printf -v level_tower '%s\r\n' '#1' '#5' 45 40 55 40 '#0' 45 40 '$2' 50 45 s
printf -v level_bad '%s\r\n' '#1' 15 10 '#9' 17
with_levels() {
    printf '%s' "$level_castle" >"$1/castle.qx"
    printf '%s' "$level_tower" >"$1/tower.qx"
    printf '%s' "$level_bad" >"$1/bad.qx"
}
with_levels_and_background() { with_levels "$1"; with_own_background "$1"; }
check qxlevel-check qxlevel 1 '' with_levels check castle.qx tower.qx bad.qx
check qxlevel-info qxlevel 0 '' with_levels info castle.qx tower.qx
check qxlevel-render qxlevel 0 '' with_levels render castle.qx tower.qx
expect_files qxlevel-render bad.qx castle.png castle.qx tower.png tower.qx
check qxlevel-render-own-background qxlevel 0 '' with_levels_and_background render castle.qx \
    --scale 2 -o big.png
check qxlevel-render-sheet qxlevel 0 '' with_levels render --no-background --sheet sheet.png \
    castle.qx tower.qx
# render draws a level that check finds faults in (exit 0, the faults on stderr as warnings)
# and refuses only a file that is no level at all (exit 1), leaving no picture of it.
check qxlevel-render-warned qxlevel 0 '' with_levels render bad.qx
expect_files qxlevel-render-warned bad.png bad.qx castle.qx tower.qx
if ! grep -qF 'bad.qx:4: "#9" is not the code of a brick kind' "$tmp/qxlevel-render-warned/linux/err"; then
    fail "qxlevel-render-warned: no warning of the brick code: $(cat "$tmp/qxlevel-render-warned/linux/err")"
fi
with_no_level() { printf 'notes\r\n' >"$1/notes.qx"; }
check qxlevel-render-refused qxlevel 1 '' with_no_level render notes.qx
expect_files qxlevel-render-refused notes.qx
if ! grep -qF 'notes.qx: not rendered: it is no level file' "$tmp/qxlevel-render-refused/linux/err"; then
    fail "qxlevel-render-refused: not refused as no level: $(cat "$tmp/qxlevel-render-refused/linux/err")"
fi
check qxlevel-usage-error qxlevel 2 '' with_levels draw castle.qx

# Folders with blanks and letters of other languages: the work folder, the key script's and
# the snapshots' folder (named after the case), and, for the Windows side, the programs'
# own folder. A level's own name is one the game reads (A to Z and digits): one of other
# letters is refused alike, in the same words, and nothing is made (qxlevel draws any file).
folder='Spiel Ordner Äé ünï'
check 'unicode level ñ' qxeditor 0 '<Enter><Space>!<Space>eQ' with_background sommer
expect_files 'unicode level ñ' edback.pcx SOMMER.QX
check 'unicode level name ñ refused' qxeditor 2 '' with_background été
expect_files 'unicode level name ñ refused' edback.pcx
if ! grep -qF 'no letter beyond ASCII' "$tmp/unicode level name ñ refused/linux/err"; then
    fail "unicode level name ñ refused: $(cat "$tmp/unicode level name ñ refused/linux/err")"
fi
with_unicode_level() { printf '%s' "$level_castle" >"$1/château.qx"; }
check 'unicode qxlevel ñ' qxlevel 0 '' with_unicode_level render château.qx -o 'Übersicht ñ.png'
expect_files 'unicode qxlevel ñ' château.qx 'Übersicht ñ.png'
packaged_bin=$windows_bin
windows_bin="$tmp/Programme (x86)/qxtools Überall"
mkdir -p "$windows_bin"
cp -r "$packaged_bin"/. "$windows_bin"/
check 'unicode setup ñ' qxsetup 0 '<Down*2><Enter><Right><Esc><Down*5><Enter>' with_setup
expect_lines 'unicode setup ñ' setup.qx1 4 1000 20 50 10 10 100 3 500 1 500 1000 300
windows_bin=$packaged_bin
folder=work

# The ways in from a desktop. --open: a level in a folder with blanks and letters of other
# languages, continued or started, the path relative here (absolute below, in the window).
with_levels_folder() {
    with_background "$1"
    mkdir -p "$1/Mes Niveaux é"
    printf '#1\r\n$1\r\n15\r\n10\r\nn\r\n' >"$1/Mes Niveaux é/castle.qx"
    printf '#1\r\n$1\r\n15\r\n10\r\nn\r\n' >"$1/Mes Niveaux é/château.qx"
}
check open-existing qxeditor 0 '<Shot help><Enter><Right>5<Space>Q' with_levels_folder \
    --open 'Mes Niveaux é/castle.qx'
expect_lines open-existing 'Mes Niveaux é/castle.qx' '#1' '$1' 15 10 n '#5' 25 10
check open-beyond-ascii qxeditor 2 '<Enter>Q' with_levels_folder --open 'Mes Niveaux é/château.qx'
expect_lines open-beyond-ascii 'Mes Niveaux é/château.qx' '#1' '$1' 15 10 n
check open-new qxeditor 0 '<Shot help><Enter>!<Space>nQ' with_levels_folder --open 'Mes Niveaux é/Neu.qx'
expect_lines open-new 'Mes Niveaux é/NEU.QX' '#1' '$1' 15 10 n
check open-refused qxeditor 2 '<Enter>Q' with_levels_folder --open 'Mes Niveaux é/my level.qx'
expect_files open-refused 'Mes Niveaux é' edback.pcx
# The choosers: into the folder, its level continued; a new name; ESC; the setup screen's
# offer of the sample, accepted and declined. (No snapshots of the choosers: they show the
# folder's path, which differs.)
check choose-continue qxeditor 0 '<Down><Enter><Enter><Enter><Right>5<Space>Q' with_levels_folder \
    --choose
expect_lines choose-continue 'Mes Niveaux é/castle.qx' '#1' '$1' 15 10 n '#5' 25 10
if ! grep -q '^folder = .*Mes Niveaux é$' "$wine_appdata/chooser.ini" 2>/dev/null; then
    fail "choose-continue: %APPDATA%\\qxtools\\chooser.ini does not hold the folder chosen"
fi
check choose-new qxeditor 0 'abc<Bksp>d<Enter><Enter>!<Space>nQ' with_background --choose
expect_lines choose-new ABD.QX '#1' '$1' 15 10 n
check choose-escape qxeditor 0 'abc<Esc>' with_levels_folder --choose
expect_files choose-escape 'Mes Niveaux é' edback.pcx
check setup-choose-sample qxsetup 0 '<Enter>y<Esc>' nothing --choose
sample=$(cat "$root/assets/setup.qx1"; printf x)
expect_bytes setup-choose-sample setup.qx1 "${sample%x}"
# Declined, the folder list is back; ESC leaves it.
check setup-choose-declined qxsetup 0 '<Enter>n<Esc>' nothing --choose
expect_files setup-choose-declined

# Windows only: the choosers move between drives. At the top folder of a drive, where ".."
# would be, they list the other drives (by letter); ENTER on one goes to its top folder. Wine
# has C: (the prefix's drive_c) and Z: (this machine's root folder); a drive of the test's
# own, a folder standing for a USB stick, is added to the prefix for these runs only (the
# prefix's lock is held; cleanup takes it away if they fail). Started at C:\: to Z:\, whose
# list is the root folder's folders; then to the stick, into its folder, and its level
# continued.
for letter in y x w v; do
    link=$WINEPREFIX/dosdevices/$letter:
    if [ ! -e "$link" ] && [ ! -L "$link" ]; then
        stick_drive=$link
        break
    fi
done
[ -n "$stick_drive" ] || die "no free drive letter in $WINEPREFIX/dosdevices"
stick_letter=${stick_drive##*/}
stick_letter=${stick_letter%:}
stick_letter=${stick_letter^^}
drives=$tmp/drives
mkdir -p "$drives/stick/Meine Level é"
printf '#1\r\n$1\r\n15\r\n10\r\nn\r\n' >"$drives/stick/Meine Level é/castle.qx"
ln -s "$drives/stick" "$stick_drive"
# Wine's server reads the drives when it starts: a new one, as after a stick is plugged in.
restart_wine() {
    "$wineserver" -k 9>&- 2>/dev/null || true
    "$wineserver" -w 9>&- 2>/dev/null || true
}
restart_wine
# The drives each top folder lists: the prefix's, but itself, as Windows names them.
# other_drives LETTER: those of the drive LETTER.
other_drives() {
    local link letter
    for link in "$WINEPREFIX"/dosdevices/?:; do
        letter=${link##*/}
        letter=${letter%:}
        letter=${letter^^}
        if [ -d "$link" ] && [ "$letter" != "$1" ]; then printf '%s:\\\n' "$letter"; fi
    done | LC_ALL=C sort
}
# keys_to LETTER DRIVE: the keys from the top of drive LETTER to DRIVE ("Z:\").
keys_to() {
    local index
    index=$(other_drives "$1" | grep -nFx "$2" | cut -d: -f1)
    printf '<Home><Down*%s><Enter>' "$((index - 1))"
}
# chooser_list SHOT: the FOLDER line and the list of a chooser's text snapshot, a line an
# entry: "NAME|INFO", "> " before the selected one.
chooser_list() {
    local LC_ALL=C.UTF-8 line row=0 name info
    while IFS= read -r line; do
        row=$((row + 1))
        if [ "$row" -eq 5 ]; then
            name=${line:14:60}
            printf 'FOLDER %s\n' "${name%"${name##*[! ]}"}"
        elif [ "$row" -ge 8 ] && [ "$row" -le 17 ]; then
            name=${line:8:43}
            name=${name%"${name##*[! ]}"}
            info=${line:51:20}
            info=${info%"${info##*[! ]}"}
            [ -n "$name" ] || continue
            if [ "${line:6:1}" = "►" ]; then printf '> '; fi
            printf '%s|%s\n' "$name" "$info"
        fi
    done <"$1"
}
# run_chooser PROGRAM KEYS: PROGRAM.exe --choose from C:\, typing KEYS, snapshots into
# $drives/shots; status is its exit code.
run_chooser() {
    printf '%s' "$2" >"$drives/keys.txt"
    rm -f "$wine_appdata/chooser.ini"
    rm -rf "$wine_abandoned"
    status=0
    (cd "$WINEPREFIX/drive_c" && env -u DISPLAY -u WAYLAND_DISPLAY QX_VIDEO=headless \
        QX_KEYS="$(windows_path "$drives/keys.txt")" QX_SHOTS="$(windows_path "$drives/shots")" \
        timeout 120 "$wine" "$windows_bin/$1.exe" --choose >"$drives/out" 2>"$drives/err" 9>&-) ||
        status=$?
}
script="<Shot c>$(keys_to C 'Z:\')<Shot z>$(keys_to Z "$stick_letter:\\")<Shot stick>"
script+='<Enter><Shot folder><Enter><Enter><Right>5<Space>Q'
run_chooser qxeditor "$script"
drives_ok=true
drive_fail() { fail "drives: $*"; drives_ok=false; }
# expect_list SHOT EXPECTED: the snapshot's FOLDER line and list are EXPECTED.
expect_list() {
    local got
    got=$(chooser_list "$drives/shots/$1.txt")
    [ "$got" = "$2" ] || drive_fail "$1 shows"$'\n'"$got"$'\n'"not"$'\n'"$2"
}
# The top folder's own folders, as the chooser orders them.
folders_of() {
    find -L "$1" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' 2>/dev/null |
        LC_ALL=C sort -f
}
if [ "$status" -ne 0 ]; then
    drive_fail "exit code $status; stderr: $(cat "$drives/err")"
else
    # At C:\: no "..", the other drives, then C:'s folders, the first of them selected.
    expected=$(printf 'FOLDER C:\\\n'
        other_drives C | sed 's/$/|<DRIVE>/'
        folders_of "$WINEPREFIX/drive_c" | sed '1s/^/> /; s/$/|<FOLDER>/')
    expect_list c "$(head -n 11 <<<"$expected")"
    # At Z:\: the other drives, then folders of this machine's root folder, in their order
    # (Wine leaves some out, such as /dev), as many as the list shows.
    got=$(chooser_list "$drives/shots/z.txt")
    want_drives=$(other_drives Z | sed 's/$/|<DRIVE>/')
    count=$(wc -l <<<"$want_drives")
    if [ "$(sed -n "2,$((count + 1))p" <<<"$got")" != "$want_drives" ] ||
        [ "$(head -1 <<<"$got")" != 'FOLDER Z:\' ]; then
        drive_fail "z shows"$'\n'"$got"
    fi
    root_listed=$(tail -n +$((count + 2)) <<<"$got" | sed 's/^> //; s/|<FOLDER>$//')
    if [ "$(wc -l <<<"$root_listed")" -ne $((10 - count)) ] ||
        [ "$(grep -Fxf <(printf '%s\n' "$root_listed") <(folders_of /))" != "$root_listed" ] ||
        ! grep -q '^> ' <<<"$(tail -n +$((count + 2)) <<<"$got" | head -1)"; then
        drive_fail "z does not list the root folder's folders:"$'\n'"$got"
    fi
    expected=$(printf 'FOLDER %s:\\\n' "$stick_letter"
        other_drives "$stick_letter" | sed 's/$/|<DRIVE>/'
        printf '> Meine Level é|<FOLDER>\n')
    expect_list stick "$expected"
    expect_list folder "$(printf 'FOLDER %s:\\Meine Level é\n..|<UP>\n' "$stick_letter"
        printf '> CASTLE.QX|     0    1\n')"
    printf -v bytes '%s\r\n' '#1' '$1' 15 10 n '#5' 25 10
    if ! cmp -s <(printf '%s' "$bytes") "$drives/stick/Meine Level é/castle.qx"; then
        drive_fail "the stick's level: $(od -c "$drives/stick/Meine Level é/castle.qx" | head -4)"
    fi
    if ! grep -qxF "folder = $stick_letter:\\Meine Level é" "$wine_appdata/chooser.ini" 2>/dev/null
    then
        drive_fail "chooser.ini: $(cat "$wine_appdata/chooser.ini" 2>/dev/null)"
    fi
fi
# The setup chooser at C:\: "use this folder", then the other drives, then the folders.
run_chooser qxsetup '<Shot setup><Esc>'
if [ "$status" -ne 0 ]; then
    drive_fail "qxsetup: exit code $status; stderr: $(cat "$drives/err")"
else
    expected=$(printf 'FOLDER C:\\\n> USE THIS FOLDER|NO SETUP.QX1 YET\n'
        other_drives C | sed 's/$/|<DRIVE>/'
        folders_of "$WINEPREFIX/drive_c" | sed 's/$/|<FOLDER>/')
    expect_list setup "$(head -n 11 <<<"$expected")"
fi
if $drives_ok; then
    log "ok: drives: C:\\ to Z:\\ and to a drive of the test's, its level continued"
fi
rm -f "$stick_drive"
stick_drive=""
restart_wine

# Windows only: the terminal host is not there.
mkdir -p "$tmp/terminal"
status=0
(cd "$tmp/terminal" && env -u DISPLAY QX_VIDEO=terminal timeout 120 "$wine" \
    "$windows_bin/qxsetup.exe" >"$tmp/terminal/out" 2>"$tmp/terminal/err" 9>&-) || status=$?
if [ "$status" -ne 254 ] || ! grep -q 'not available on Windows' "$tmp/terminal/err"; then
    fail "QX_VIDEO=terminal: exit code $status, stderr: $(cat "$tmp/terminal/err")"
else
    log "ok: QX_VIDEO=terminal is refused (254)"
fi


# README.txt's paths are true once its own steps are done: the zip unpacked to C:\ leaves
# every C:\qxtools... path it names (a program named without .exe, as cmd runs it), and
# the program it names there starts. (The installer's paths: with the installer's case.)
# readme_paths PREFIX: the paths README.txt names that begin with PREFIX, as written.
readme_paths() {
    tr -d '\r' <"$windows_bin/README.txt" | grep -o "$(printf '%s' "$1" | sed 's/[\\.$]/\\&/g')[^ \"]*" |
        sed 's/[.,:;)]*$//; s/\\$//' | LC_ALL=C sort -u
}
# readme_path_exists FOLDER PATH: PATH, the rest of a README path after its prefix, is in
# FOLDER (as a program, with .exe added too).
readme_path_exists() {
    local path=$1/${2//\\//}
    [ -e "$path" ] || [ -e "$path.exe" ]
}
readme_ok=true
zip_top=$(cd "$out/package" && ls -d qxtools-*-win64)
rm -rf "${WINEPREFIX:?}/drive_c/$zip_top"
(cd "$WINEPREFIX/drive_c" && unzip -q "$out/$zip_top.zip") || { fail "readme: the zip does not unpack"; readme_ok=false; }
named=$(readme_paths 'C:\qxtools')
if [ -z "$named" ]; then
    fail "readme: README.txt names no C:\qxtools path"
    readme_ok=false
fi
while IFS= read -r path; do
    [ -n "$path" ] || continue
    if [ "${path%%\\*}" != 'C:' ] || ! readme_path_exists "$WINEPREFIX/drive_c" "${path#C:\\}"; then
        fail "readme: README.txt names $path, which unpacking the zip to C:\ does not make"
        readme_ok=false
    fi
done <<<"$named"
readme_version=$(cd "$tmp" && env -u DISPLAY timeout 60 "$wine" cmd /c "C:\\$zip_top\\qxeditor" \
    --version 2>&1 9>&-) || true
if ! grep -q '^qxeditor (qxtools) ' <<<"$readme_version"; then
    fail "readme: C:\\$zip_top\\qxeditor --version does not run from cmd"
    readme_ok=false
fi
rm -rf "${WINEPREFIX:?}/drive_c/$zip_top"
if $readme_ok; then log "ok: readme: every C:\ path of README.txt is there after its steps"; fi

# The release: the sums match the files published; the texts of the package (README.txt,
# CHANGES.txt, the licences) are CR LF throughout, as Notepad shows them; SDL2.dll's notices
# of others' code are there.
release_ok=true
if ! (cd "$out" && sha256sum --quiet -c SHA256SUMS) >"$tmp/sums.log" 2>&1 ||
    ! grep -q -- '-win64\.msi$' "$out/SHA256SUMS" || ! grep -q -- '-win64\.zip$' "$out/SHA256SUMS"; then
    fail "release: SHA256SUMS: $(cat "$tmp/sums.log" "$out/SHA256SUMS" | head -c 400)"
    release_ok=false
fi
for text in "$windows_bin"/README.txt "$windows_bin"/CHANGES.txt "$windows_bin"/licenses/*.txt; do
    if [ ! -s "$text" ] || grep -q $'[^\r]$\|^$' "$text"; then
        fail "release: ${text#"$windows_bin"/} is missing or has lines not ended by CR LF"
        release_ok=false
    fi
done
for notice in 'License: SunPro' 'License: BrownUn_UnCalifornia_ErikCorry' 'License: hidapi-orig' \
        'License: BSD-3-clause'; do
    if ! tr -d '\r' <"$windows_bin/licenses/SDL2-notices.txt" | grep -qx "$notice"; then
        fail "release: licenses/SDL2-notices.txt lacks $notice"
        release_ok=false
    fi
done
if $release_ok; then log "ok: release: SHA256SUMS, CR LF texts, SDL2's notices"; fi

# --help names README.txt, and the sections it points to are there, in place of the manual
# pages Windows has not.
help_ok=true
for program in qxeditor qxsetup; do
    help_text=$(cd "$tmp" && env -u DISPLAY timeout 60 "$wine" "$windows_bin/$program.exe" --help \
        2>&1 9>&- | tr -d '\r') || true
    if ! grep -q "^See README.txt beside $program.exe for the keys" <<<"$help_text" ||
        grep -q "$program(6)" <<<"$help_text"; then
        fail "help: $program --help does not name README.txt: $(tail -n 3 <<<"$help_text")"
        help_ok=false
    fi
done
for section in Keys Messages; do
    if ! tr -d '\r' <"$windows_bin/README.txt" | grep -A1 -x "$section" | grep -q '^---'; then
        fail "help: README.txt has no section $section"
        help_ok=false
    fi
done
if $help_ok; then log "ok: help: --help names README.txt and its sections"; fi

# From cmd, everything on the console as ever: qxlevel's usage on stderr with its exit code,
# its version on stdout, no message box (which, without a display, would never be closed).
cmd_case() {
    local expected=$1
    shift
    status=0
    (cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$wine" cmd /c \
        "$(windows_path "$windows_bin/qxlevel.exe")" "$@" >"$tmp/cmd/out" 2>"$tmp/cmd/err" 9>&-) ||
        status=$?
    [ "$status" = "$expected" ]
}
mkdir -p "$tmp/cmd"
if ! cmd_case 2 || ! grep -q '^Usage: qxlevel render' "$tmp/cmd/err"; then
    fail "cmd qxlevel: exit code $status; stderr: $(head -c 300 "$tmp/cmd/err")"
elif ! cmd_case 0 --version || ! grep -q '^qxlevel (qxtools) ' "$tmp/cmd/out"; then
    fail "cmd qxlevel --version: exit code $status; stdout: $(head -c 300 "$tmp/cmd/out")"
else
    log "ok: cmd qxlevel: usage on stderr (2), version on stdout (0)"
fi

# --- In a window, on a private X server ----------------------------------------------------------

log "window cases: Wine on a private X server, keys typed with xdotool"
# Wine's desktop process was started by the headless runs, without a display: a new one.
# From here on every Windows program is started with the display.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# Xvfb tells the display it chose on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" \
    >"$tmp/xvfb.log" 2>&1 9>&- &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
[ -s "$tmp/display" ] || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -1 "$tmp/display")"
# A window manager, so that a window can be closed as a person closes it (Alt+F4).
openbox --sm-disable >/dev/null 2>&1 9>&- &
wm_pid=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# The editor's window, by its title: "qxeditor", or with what it works on ("qxeditor -
# choose a level - C:\..."). find_editor_window puts it in the caller's window and tells
# whether there is one; xdotool's own waiting gives up when a window it looks at goes
# meanwhile, so callers ask again instead (wait_until).
window_id() { xdotool search --onlyvisible --name '^qxeditor( - |$)' 2>/dev/null | head -1 || true; }
find_editor_window() {
    window=$(window_id)
    [ -n "$window" ]
}

# window_start NAME: starts the packaged qxeditor.exe on level "castle" in the window, in a
# fresh folder without edback.pcx (the built-in picture is shown), and waits until the
# editing screen is up: the level file has its first line.
window_start() {
    local dir=$tmp/$1
    mkdir -p "$dir/work"
    (status=0
        cd "$dir/work" && env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS timeout 120 "$wine" \
            "$windows_bin/qxeditor.exe" castle >"$dir/out" 2>"$dir/err" 9>&- || status=$?
        echo "$status" >"$dir/rc") &
    window_enter "$1"
}

# window_enter NAME: finds the window, gives it the focus, and leaves the help screen.
window_enter() {
    local dir=$tmp/$1 window=""
    if ! wait_until 60 find_editor_window; then
        fail "$1: no qxeditor window opened; stderr: $(cat "$dir/err" 2>/dev/null)"
        return 1
    fi
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
    # A key pressed while Wine still sets the new window up can be lost; ENTER does nothing
    # in the editing screen, so it is pressed again until the help screen is left.
    local try
    for try in 1 2 3 4 5 6; do
        xdotool key Return
        if wait_until 5 test -s "$dir/work/CASTLE.QX"; then
            return 0
        fi
    done
    fail "$1: the editing screen did not open (no CASTLE.QX); stderr: $(cat "$dir/err")"
    return 1
}

# window_end NAME EXPECTED_EXIT LINES...: waits for the program's end and checks it.
window_end() {
    local name=$1 expected=$2 dir=$tmp/$1
    shift 2
    if ! wait_until 60 test -s "$dir/rc"; then
        fail "$name: the program did not end"
        return
    fi
    if [ "$(cat "$dir/rc")" != "$expected" ]; then
        fail "$name: exit code $(cat "$dir/rc"), not $expected; stderr: $(cat "$dir/err")"
        return
    fi
    local bytes
    printf -v bytes '%s\r\n' "$@"
    if [ "$(od -An -c "$dir/work/CASTLE.QX")" != "$(printf '%s' "$bytes" | od -An -c)" ]; then
        fail "$name: CASTLE.QX is not as expected: $(od -c "$dir/work/CASTLE.QX" | head -4)"
        return
    fi
    log "ok: $name"
}

# A short session: a brick, a step right, a brick, player one's start position facing
# north, Q. The headless Linux program given the same keys writes the same file. The
# window's settings go to the user's configuration folder (%APPDATA%), never the game's.
window_ini=$wine_appdata/window.ini
rm -f "$window_ini"
if window_start window-session; then
    for key in space Right space exclam space n Q; do
        xdotool key "$key"
        sleep 0.1
    done
    window_end window-session 0 '#1' 15 10 25 10 '$1' 25 10 n
    # The Linux program only: a Windows program started without the display would make Wine
    # give the later ones no window either.
    mkdir -p "$tmp/window-session-headless/work"
    printf '%s' '<Enter><Space><Right><Space>!<Space>nQ' >"$tmp/window-session-headless/keys.txt"
    run_side linux "$tmp/window-session-headless" qxeditor castle
    if ! cmp -s "$tmp/window-session/work/CASTLE.QX" \
            "$tmp/window-session-headless/work/CASTLE.QX"; then
        fail "window-session: the window's level file differs from the headless Linux one's"
    fi
    if [ "$(ls -A "$tmp/window-session/work")" != CASTLE.QX ] || [ ! -s "$window_ini" ]; then
        fail "window-session: the settings are not in %APPDATA%\\qxtools\\window.ini:" \
            "$(ls -A "$tmp/window-session/work")"
    fi
fi

# HiDPI: at 96 DPI the window opens at 960x720; at 192 DPI (a 200 % screen) at twice the size
# to the eye it would have on this 1280x1024 desktop seen at half size (640x512: nine tenths,
# 4:3, 576x432), 1152x864 real pixels, the help screen's red top line drawn across the whole
# window. Windows reads the DPI when its programs start: a new server for each.
# pixel_at WINDOW X Y: the window's pixel there as "R G B", from xwd's picture (a header of
# header_size bytes with bytes_per_line at byte 48 and the colour count at byte 76, then the
# colours, 12 bytes each, then 32-bit pixels, blue first).
pixel_at() {
    local file=$tmp/pixel.xwd header words
    xwd -id "$1" -silent >"$file" 2>/dev/null || return 1
    words=$(od -An -tu1 -N 80 -v "$file" | tr -s ' \n' ' ')
    read -r -a header <<<"$words"
    be() { echo $(((header[$1] << 24) | (header[$1 + 1] << 16) | (header[$1 + 2] << 8) | header[$1 + 3])); }
    local offset=$(($(be 0) + $(be 76) * 12 + $3 * $(be 48) + $2 * 4))
    od -An -tu1 -j "$offset" -N 3 "$file" | awk '{ print $3, $2, $1 }'
}
set_dpi() {
    restart_wine
    timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 9>&- || fail "dpi: LogPixels $1 could not be set"
    "$wineserver" -w 9>&- 2>/dev/null || true
}
dpi_case() {
    local dpi=$1 expected=$2 name=dpi-$1 dir=$tmp/dpi-$1 window="" w h
    mkdir -p "$dir/work"
    rm -f "$window_ini"
    (status=0
        cd "$dir/work" && env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS timeout 120 "$wine" \
            "$windows_bin/qxeditor.exe" castle >"$dir/out" 2>"$dir/err" 9>&- || status=$?
        echo "$status" >"$dir/rc") &
    if ! wait_until 60 find_editor_window; then
        fail "$name: no window; stderr: $(cat "$dir/err")"
        return
    fi
    sleep 2
    read -r w h <<<"$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
    local red
    red=$(pixel_at "$window" $((w * 9 / 10)) $((h / 50)) || true)
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key Return
    wait_until 10 test -s "$dir/work/CASTLE.QX" || true
    xdotool key Escape
    wait_until 30 test -s "$dir/rc" || fail "$name: the editor did not end"
    if [ "${w}x$h" != "$expected" ]; then
        fail "$name: the window opened at ${w}x$h, not $expected"
    elif ! awk '{ exit !($1 > 120 && $2 < 60 && $3 < 60) }' <<<"$red"; then
        fail "$name: the picture does not reach across the window: ($red) at 9/10 of its width"
    else
        log "ok: $name: ${w}x$h, the picture across it"
    fi
}
dpi_case 96 960x720
dpi_changed=1
set_dpi 192
dpi_case 192 1152x864
set_dpi 96
dpi_changed=""
rm -f "$window_ini"

# A window left maximised opens maximised next time, and its own size is the one remembered
# and given back. A person maximises and restores it with a double click on openbox's title
# bar, just above the window's top left corner (which xwininfo tells).
window_box() { xwininfo -id "$(window_id)" 2>/dev/null | awk '/Absolute upper-left|Width:|Height:/ {printf "%s ", $NF}'; }
double_click_title_bar() {
    local x y
    read -r x y _ <<<"$(window_box)"
    xdotool mousemove $((${x:-0} + 100)) $((${y:-0} - 10)) click --repeat 2 --delay 80 1 || true
}
window_is() {
    local x y w h
    read -r x y w h <<<"$(window_box)"
    [ "$w" = "$1" ] && [ "${2:-$h}" = "$h" ]
}
# window_escape NAME: leaves the editor with ESC and waits for its end (exit code 0).
window_escape() {
    xdotool key Escape
    if ! wait_until 60 test -s "$tmp/$1/rc" || [ "$(cat "$tmp/$1/rc")" != 0 ]; then
        fail "$1: the editor did not end with 0 after ESC: $(cat "$tmp/$1/err")"
        return 1
    fi
}
maximised_ok=true
rm -f "$window_ini"
if window_start window-maximised; then
    xdotool windowsize --sync "$(window_id)" 800 600 || true
    wait_until 10 window_is 800 600 || true
    double_click_title_bar
    wait_until 10 window_is 1280 || { fail "window-maximised: not maximised: $(window_box)"; maximised_ok=false; }
    window_escape window-maximised || maximised_ok=false
    if ! grep -qx 'maximised = yes' "$window_ini" || ! grep -qx 'size = 800x600' "$window_ini"; then
        fail "window-maximised: window.ini does not remember it: $(tr '\n' ' ' <"$window_ini")"
        maximised_ok=false
    fi
else
    maximised_ok=false
fi
if $maximised_ok && window_start window-opens-maximised; then
    wait_until 20 window_is 1280 || { fail "window-opens-maximised: opened as $(window_box)"; maximised_ok=false; }
    double_click_title_bar
    wait_until 10 window_is 800 600 || { fail "window-opens-maximised: restored to $(window_box)"; maximised_ok=false; }
    window_escape window-opens-maximised || maximised_ok=false
    if ! grep -qx 'maximised = no' "$window_ini" || ! grep -qx 'size = 800x600' "$window_ini"; then
        fail "window-opens-maximised: window.ini: $(tr '\n' ' ' <"$window_ini")"
        maximised_ok=false
    fi
    if $maximised_ok; then log "ok: window-maximised: opens maximised, gives its own size back"; fi
fi
rm -f "$window_ini"

# Ctrl+Pause (Windows' Ctrl+Break key) ends the run as Ctrl-Break; the lines stay.
if window_start window-ctrl-break; then
    xdotool key space
    wait_until 10 grep -q '^15' "$tmp/window-ctrl-break/work/CASTLE.QX" || true
    xdotool key ctrl+Pause
    window_end window-ctrl-break 255 '#1' 15 10
fi

# A message the program leaves goes to a message box when no console shows it (here its
# output goes to files, as for a program started from Explorer); the program ends once the
# box is closed.
box=$tmp/window-message-box
mkdir -p "$box/work"
(status=0
    cd "$box/work" && env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS timeout 120 "$wine" \
        "$windows_bin/qxsetup.exe" >"$box/out" 2>"$box/err" 9>&- || status=$?
    echo "$status" >"$box/rc") &
if ! wait_until 60 grep -qs 'Runtime error 2' "$box/err"; then
    fail "window-message-box: no run-time error 2 on stderr: $(cat "$box/err")"
else
    sleep 2
    if [ -s "$box/rc" ]; then
        fail "window-message-box: the program ended without waiting for its message box"
    else
        # ENTER presses the box's OK button, which has the focus when the box opens.
        xdotool key Return
        if ! wait_until 30 test -s "$box/rc"; then
            fail "window-message-box: the program did not end when its box was closed"
        elif [ "$(cat "$box/rc")" != 2 ]; then
            fail "window-message-box: exit code $(cat "$box/rc"), not 2"
        else
            log "ok: window-message-box"
        fi
    fi
fi

# Ctrl+C in the console the program was started from (a terminal, here tmux's) ends the run
# as Ctrl-Break too.
mkdir -p "$tmp/console-ctrl-c/work"
printf -v console_command 'cd %q && %q %q castle >%q 2>&1; echo $? >%q; sleep 600' \
    "$tmp/console-ctrl-c/work" "$wine" "$windows_bin/qxeditor.exe" "$tmp/console-ctrl-c/out" \
    "$tmp/console-ctrl-c/rc"
tmux -L "$tmux_socket" new-session -d -s console -x 100 -y 30 \
    "env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS bash -c $(printf '%q' "$console_command")" 9>&-
if window_enter console-ctrl-c; then
    xdotool key space
    wait_until 10 grep -q '^15' "$tmp/console-ctrl-c/work/CASTLE.QX" || true
    tmux -L "$tmux_socket" send-keys -t console C-c
    window_end console-ctrl-c 255 '#1' 15 10
fi

# Started in a console, the program leaves its message there and ends by itself.
mkdir -p "$tmp/console-message/work"
printf -v console_command 'cd %q && %q %q; echo $? >%q; sleep 600' "$tmp/console-message/work" \
    "$wine" "$windows_bin/qxsetup.exe" "$tmp/console-message/rc"
tmux -L "$tmux_socket" new-session -d -s message -x 100 -y 30 \
    "env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS bash -c $(printf '%q' "$console_command")" 9>&-
if ! wait_until 60 test -s "$tmp/console-message/rc"; then
    fail "console-message: the program did not end by itself"
elif [ "$(cat "$tmp/console-message/rc")" != 2 ]; then
    fail "console-message: exit code $(cat "$tmp/console-message/rc"), not 2"
elif ! tmux -L "$tmux_socket" capture-pane -p -t message | grep -q 'Runtime error 2'; then
    fail "console-message: the console shows no run-time error:" \
        "$(tmux -L "$tmux_socket" capture-pane -p -t message)"
else
    log "ok: console-message"
fi

# Started as Explorer starts a program (a console of its own, in the program's folder: what
# "start" does), without a name: the chooser, in the game folder the programs were copied
# into. ENTER continues the folder's level, ENTER leaves the help screen, and the keys typed
# go on with it. With one path, as when a level file is dropped on it: that level, in its
# own folder.
# Wine's console windows are conhost's: none may be on the screen while a program started
# from the desktop runs, whatever it shows.
expect_no_console() {
    local consoles
    consoles=$(xdotool search --onlyvisible --class '^conhost\.exe$' 2>/dev/null || true)
    if [ -n "$consoles" ]; then
        fail "$1: a console window is on the screen: $(for window in $consoles; do
            xdotool getwindowname "$window"; done | tr '\n' ' ')"
        return 1
    fi
}
# desktop_start NAME PROGRAM_FOLDER WORDS...: starts qxeditor.exe of PROGRAM_FOLDER so.
desktop_start() {
    local dir=$tmp/$1 programs=$2
    shift 2
    rm -f "$wine_appdata/chooser.ini"
    rm -rf "$wine_abandoned"
    (status=0
        env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS timeout 120 "$wine" start /wait /unix \
            "$programs/qxeditor.exe" "$@" >"$dir/out" 2>"$dir/err" 9>&- || status=$?
        echo "$status" >"$dir/rc") &
}
# desktop_session NAME LEVEL KEYS...: finds the window, types the keys, and checks that the
# level file LEVEL got the brick of the session.
desktop_session() {
    local case_name=$1 level=$2 dir=$tmp/$1 window=""
    shift 2
    if ! wait_until 60 find_editor_window; then
        fail "$case_name: no qxeditor window opened; stderr: $(cat "$dir/err" 2>/dev/null)"
        return
    fi
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
    sleep 1
    expect_no_console "$case_name" || true
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.3
    done
    if ! wait_until 60 test -s "$dir/rc"; then
        fail "$case_name: the program did not end; $level: $(od -c "$level" | head -4)"
        xdotool key Escape Escape Escape
        return
    fi
    local bytes
    printf -v bytes '%s\r\n' '#1' '$1' 15 10 n '#5' 25 10
    if [ "$(od -An -c "$level")" != "$(printf '%s' "$bytes" | od -An -c)" ]; then
        fail "$case_name: $level is not as expected: $(od -c "$level" | head -4); rc $(cat "$dir/rc")"
        return
    fi
    log "ok: $case_name"
}
game="$tmp/desktop-choose/Spiel Ordner é"
mkdir -p "$game"
cp -r "$windows_bin"/. "$game"/
printf '#1\r\n$1\r\n15\r\n10\r\nn\r\n' >"$game/castle.qx"
desktop_start desktop-choose "$game"
desktop_session desktop-choose "$game/castle.qx" Return Return Right 5 space Q
mkdir -p "$tmp/desktop-drop/work"
with_levels_folder "$tmp/desktop-drop/work"
desktop_start desktop-drop "$windows_bin" \
    "$(windows_path "$tmp/desktop-drop/work/Mes Niveaux é/castle.qx")"
desktop_session desktop-drop "$tmp/desktop-drop/work/Mes Niveaux é/castle.qx" Return Right 5 space Q
# A dropped file whose name is no level's: the refusal in a message box, which ENTER closes.
mkdir -p "$tmp/desktop-drop-refused"
printf 'notes\r\n' >"$tmp/desktop-drop/work/Mes Niveaux é/my level.qx"
desktop_start desktop-drop-refused "$windows_bin" \
    "$(windows_path "$tmp/desktop-drop/work/Mes Niveaux é/my level.qx")"
refusal_box() { xdotool search --onlyvisible --name '^qxeditor$' >/dev/null 2>&1; }
if ! wait_until 60 refusal_box; then
    fail "desktop-drop-refused: no message box; stderr: $(cat "$tmp/desktop-drop-refused/err")"
else
    sleep 1
    expect_no_console desktop-drop-refused
    xdotool key Return
    if ! wait_until 30 test -s "$tmp/desktop-drop-refused/rc" ||
        [ "$(cat "$tmp/desktop-drop-refused/rc")" != 2 ]; then
        fail "desktop-drop-refused: exit code $(cat "$tmp/desktop-drop-refused/rc" 2>/dev/null)"
    elif [ "$(LC_ALL=C ls "$tmp/desktop-drop/work/Mes Niveaux é" | tr '\n' ' ')" != \
        'castle.qx château.qx my level.qx ' ]; then
        fail "desktop-drop-refused: $(ls "$tmp/desktop-drop/work/Mes Niveaux é")"
    else
        log "ok: desktop-drop-refused"
    fi
fi

# qxlevel.exe double-clicked: its usage in a message box, no console; ENTER closes it and it
# ends with the usage error's exit code.
mkdir -p "$tmp/desktop-qxlevel"
(status=0
    env -u QX_VIDEO timeout 120 "$wine" start /wait /unix "$windows_bin/qxlevel.exe" \
        >"$tmp/desktop-qxlevel/out" 2>"$tmp/desktop-qxlevel/err" 9>&- || status=$?
    echo "$status" >"$tmp/desktop-qxlevel/rc") &
usage_box() { xdotool search --onlyvisible --name '^qxlevel$' >/dev/null 2>&1; }
if ! wait_until 60 usage_box; then
    fail "desktop-qxlevel: no message box; stderr: $(cat "$tmp/desktop-qxlevel/err")"
else
    sleep 1
    if expect_no_console desktop-qxlevel; then
        xdotool key Return
        if ! wait_until 30 test -s "$tmp/desktop-qxlevel/rc" ||
            [ "$(cat "$tmp/desktop-qxlevel/rc")" != 2 ]; then
            fail "desktop-qxlevel: exit code $(cat "$tmp/desktop-qxlevel/rc" 2>/dev/null)"
        else
            log "ok: desktop-qxlevel: its usage in a message box, no console"
        fi
    else
        xdotool key Return
    fi
fi

# The installer: its files, Start menu entries and level file type, and its uninstall.
# shellcheck source=tools/windows/wine-tests-installer.sh
. "$root/tools/windows/wine-tests-installer.sh"

# Closing the window ends the run as Ctrl-Break. (Last: under openbox, the closed window
# stays on the screen for a while.) While the window edits the level, a second editor of it
# is refused at once (exit 32, the level named) and writes nothing: the first holds a lock
# of the system's own on it.
if window_start window-closed; then
    xdotool key space
    wait_until 10 grep -q '^15' "$tmp/window-closed/work/CASTLE.QX" || true
    second=$tmp/window-closed-second
    mkdir -p "$second"
    printf '%s' '<Enter>1<Space>!<Space>nQ' >"$second/keys.txt"
    before=$(od -An -c "$tmp/window-closed/work/CASTLE.QX")
    status=0
    (cd "$tmp/window-closed/work" && env QX_VIDEO=headless QX_KEYS="$(windows_path "$second/keys.txt")" \
        timeout 60 "$wine" "$windows_bin/qxeditor.exe" --continue castle >"$second/out" 2>&1 9>&-) ||
        status=$?
    if [ "$status" != 32 ] || ! grep -q '"CASTLE.QX" IS OPEN IN ANOTHER EDITOR' "$second/out"; then
        fail "second-editor: exit code $status; output: $(cat "$second/out")"
    elif [ "$(od -An -c "$tmp/window-closed/work/CASTLE.QX")" != "$before" ]; then
        fail "second-editor: the level changed: $(od -c "$tmp/window-closed/work/CASTLE.QX" | head -4)"
    else
        log "ok: second-editor"
    fi
    xdotool key alt+F4
    window_end window-closed 255 '#1' 15 10
fi

if [ "$failures" -gt 0 ]; then
    die "$failures check(s) failed (QX_WINE_TESTS_KEEP=1 keeps $tmp)"
fi
log "all Wine tests passed"
