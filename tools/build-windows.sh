#!/usr/bin/env bash
# Builds qxeditor.exe and qxsetup.exe for 64-bit Windows with MinGW-w64 and packs them for
# players: build-windows/qxtools-VERSION-win64.zip.
#
#   ./tools/build-windows.sh [--test]
#
#   --test   also run the Windows programs under Wine against the Linux build's programs
#            (tools/windows/wine-tests.sh)
#
# Steps: the packages it needs (apt-get, as root or with sudo); the Windows libraries, built
# once and cached (tools/windows/build-deps.sh); the build-time generators (font table,
# pictures) built for this machine in build-windows/generators; the cross build in
# build-windows/win64, which runs those generators; the programs in build-windows/; the
# package. QX_JOBS sets the number of parallel compile jobs (default: all processors).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$root/build-windows
jobs=${QX_JOBS:-$(nproc)}
# The generators and the packing; the cross compilers and Wine come with build-deps.sh.
packages=(build-essential cmake pkg-config libfreetype-dev fonts-pc zip binutils-mingw-w64-x86-64)
dlls=(SDL2.dll libpng16.dll zlib1.dll)
# What the programs may import besides the DLLs above: Windows' own libraries only.
system_dlls='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|imm32|winmm|version|setupapi|msvcrt)\.dll$'

log() { printf 'build-windows [%3ss]: %s\n' "$SECONDS" "$*" >&2; }
die() { log "error: $*"; exit 1; }

test=false
for arg in "$@"; do
    case "$arg" in
        --test) test=true ;;
        -h|--help) sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
        *) die "unknown option '$arg' (see --help)" ;;
    esac
done

# run LOG COMMAND...: one step with its output in LOG; on failure shows the end of it.
run() {
    local logfile=$1
    shift
    if ! "$@" >>"$logfile" 2>&1; then
        log "failed: $*"
        tail -n 40 "$logfile" | sed 's/^/    /' >&2
        log "whole log: $logfile"
        exit 1
    fi
}

"$root/tools/install-deps.sh" "${packages[@]}"
mkdir -p "$out"
logs=$out/logs
rm -rf "$logs"
mkdir -p "$logs"

log "Windows libraries (tools/windows/build-deps.sh)"
prefix=$("$root/tools/windows/build-deps.sh" --print-prefix 2>"$logs/deps.log" | tail -1) || {
    tail -n 40 "$logs/deps.log" | sed 's/^/    /' >&2
    die "the Windows libraries could not be built (log: $logs/deps.log)"
}
[ -d "$prefix" ] || die "build-deps.sh gave no prefix (log: $logs/deps.log)"

log "generators for this machine (build-windows/generators)"
run "$logs/generators.log" cmake -S "$root" -B "$out/generators" -DQX_GENERATORS_ONLY=ON \
    -DCMAKE_BUILD_TYPE=Release
run "$logs/generators.log" cmake --build "$out/generators" -j "$jobs" \
    --target make_vga_font make_pictures

log "cross build (build-windows/win64)"
run "$logs/win64.log" cmake -S "$root" -B "$out/win64" \
    --toolchain "$root/cmake/mingw-w64-x86_64.cmake" -DQX_WIN_DEPS_PREFIX="$prefix" \
    -DQX_GENERATORS_DIR="$out/generators/tools" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s
run "$logs/win64.log" cmake --build "$out/win64" -j "$jobs" --target qxeditor qxsetup
if grep -q 'warning:' "$logs/win64.log"; then
    grep 'warning:' "$logs/win64.log" | sed 's/^/    /' >&2
    die "the cross build gave warnings"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/win64/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $out/win64/CMakeCache.txt"

imports() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print tolower($3)}'; }

for program in qxeditor qxsetup; do
    # Stripped by the linker: strip would stamp the time into the header again.
    cp "$out/win64/bin/$program.exe" "$out/$program.exe"
    while read -r dll; do
        if ! printf '%s\n' "${dlls[@]}" | grep -qix "$dll" && ! grep -Eq "$system_dlls" <<<"$dll"; then
            die "$program.exe needs $dll, which is neither shipped nor part of Windows"
        fi
    done < <(imports "$out/$program.exe")
done
for dll in "${dlls[@]}"; do cp "$prefix/bin/$dll" "$out/"; done
cp "$out/win64/assets/edback.pcx" "$out/"
log "programs: build-windows/qxeditor.exe, build-windows/qxsetup.exe (version $version)"

# --- The package ---------------------------------------------------------------------------------
# One folder, so that unpacking never lands files in a game folder unasked; the sample
# setup.qx1 in a folder of its own, so that copying the programs never replaces one.

name=qxtools-$version-win64
stage=$out/package
rm -rf "$stage"
mkdir -p "$stage/$name/sample" "$stage/$name/licenses"
for file in qxeditor.exe qxsetup.exe "${dlls[@]}" edback.pcx; do cp "$out/$file" "$stage/$name/"; done
cp "$root/assets/setup.qx1" "$stage/$name/sample/setup.qx1"
sed "s/@VERSION@/$version/" "$root/tools/windows/README-win64.txt" | sed 's/$/\r/' \
    >"$stage/$name/README.txt"
cp "$root/LICENSE" "$stage/$name/licenses/GPL-2.0.txt"
cp /usr/share/doc/fonts-pc/copyright "$stage/$name/licenses/fonts-pc-CC-BY-SA-4.0.txt"
cp "$prefix/share/licenses/SDL2/LICENSE.txt" "$stage/$name/licenses/SDL2.txt"
cp "$prefix/share/licenses/libpng/LICENSE" "$stage/$name/licenses/libpng.txt"
cp "$prefix/share/licenses/zlib/LICENSE" "$stage/$name/licenses/zlib.txt"

# The same sources give the same zip: fixed times (the last commit's), names in order, no
# owners or extra attributes.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
find "$stage" -exec touch -h -d "@$stamp" {} +
zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$zip_file" -@)
log "package: build-windows/$name.zip ($(du -k "$zip_file" | cut -f1) KB)"

if $test; then
    "$root/tools/windows/wine-tests.sh" "$out"
fi
log "done in $SECONDS s"
