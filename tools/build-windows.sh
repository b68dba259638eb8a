#!/usr/bin/env bash
# Builds qxeditor.exe, qxsetup.exe and qxlevel.exe for 64-bit Windows with MinGW-w64 and packs
# them for players: build-windows/qxtools-VERSION-win64.zip and its installer
# build-windows/qxtools-VERSION-win64.msi, with the source they are built from beside them:
# build-windows/qxtools-VERSION-source.tar.gz.
#
#   ./tools/build-windows.sh [--test]
#
#   --test   also run the Windows programs under Wine against the Linux build's programs
#            (tools/windows/wine-tests.sh)
#
# Steps: the packages it needs (apt-get, as root or with sudo); the Windows libraries, built
# once and cached (tools/windows/build-deps.sh); the build-time generators (font table,
# pictures, icons) built for this machine in build-windows/generators; the cross build in
# build-windows/win64, which runs those generators; the programs in build-windows/, with a
# check of their resources, imports and static links; the package and the source archive.
# QX_JOBS sets the number of parallel compile jobs (default: all processors).
#
# The same commit gives the same bytes on any machine, in any folder, with any cache:
# SOURCE_DATE_EPOCH (the commit's time unless set) dates every file, and nothing of the
# build machine goes into a program, a DLL or the zip (tools/check-reproducible.sh shows it).
set -euo pipefail

# shellcheck source=tools/cross-build-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/cross-build-common.sh" build-windows "$@"
# The generators and the packing; the cross compilers and Wine come with build-deps.sh. The
# licence texts of the runtime linked into the programs come from the compiler's packages.
packages=(build-essential cmake pkg-config libfreetype-dev libpng-dev fonts-pc zip git
          binutils-mingw-w64-x86-64 icoutils mingw-w64-x86-64-dev gcc-mingw-w64-base
          wixl msitools)
programs=(qxeditor qxsetup qxlevel)
dlls=(SDL2.dll libpng16.dll zlib1.dll)
# What the programs may import besides the DLLs above: Windows' own libraries only.
system_dlls='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|imm32|winmm|version|setupapi|msvcrt)\.dll$'

prepare_build "${packages[@]}"

log "Windows libraries (tools/windows/build-deps.sh)"
prefix=$("$root/tools/windows/build-deps.sh" --print-prefix 2>"$logs/deps.log" | tail -1) || {
    tail -n 40 "$logs/deps.log" | sed 's/^/    /' >&2
    die "the Windows libraries could not be built (log: $logs/deps.log)"
}
[ -d "$prefix" ] || die "build-deps.sh gave no prefix (log: $logs/deps.log)"

# Every file this build makes is dated by the commit (files of a checkout bear the time they
# were checked out) and readable by all, whatever the user's umask. Outside a git checkout
# (the tree unpacked from the source archive) by the archive's date, which its files bear.
checkout=false
if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then checkout=true; fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if $checkout; then
        SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(stat -c %Y "$root/CMakeLists.txt")
    fi
fi
export SOURCE_DATE_EPOCH
umask 022

log "generators for this machine (build-windows/generators)"
run "$logs/generators.log" cmake -S "$root" -B "$out/generators" -DQX_GENERATORS_ONLY=ON \
    -DCMAKE_BUILD_TYPE=Release
run "$logs/generators.log" cmake --build "$out/generators" -j "$jobs" \
    --target make_vga_font make_pictures make_icons

log "cross build (build-windows/win64)"
run "$logs/win64.log" cmake -S "$root" -B "$out/win64" \
    --toolchain "$root/cmake/mingw-w64-x86_64.cmake" -DQX_WIN_DEPS_PREFIX="$prefix" \
    -DQX_GENERATORS_DIR="$out/generators/tools" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s
run "$logs/win64.log" cmake --build "$out/win64" -j "$jobs" --target "${programs[@]}"
if grep -q 'warning:' "$logs/win64.log"; then
    grep 'warning:' "$logs/win64.log" | sed 's/^/    /' >&2
    die "the cross build gave warnings"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/win64/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $out/win64/CMakeCache.txt"

# --- What the programs carry: their own resources ------------------------------------------------

# version_strings FILE: the strings of FILE's version information, as NAME=VALUE lines.
# Each string is a key and a value, both NUL-terminated UTF-16, after three 16-bit words of
# length and type (never printable as a whole line: the type word is 0 or 1).
version_strings() {
    wrestool -x --raw -t 16 "$1" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
        tr -c '[:print:]' '\n' | grep -v '^$' |
        awk '/^(FileDescription|FileVersion|InternalName|LegalCopyright|OriginalFilename|ProductName|ProductVersion|CompanyName)$/ { key = $0; next }
             key != "" { print key "=" $0; key = "" }'
}

# check_resources PROGRAM DESCRIPTION: PROGRAM.exe has one version information, its own (the
# project's version, its own name, no library's), one icon of every drawn size, and the
# manifest.
check_resources() {
    local exe=$out/$1.exe description=$2 listing strings expected
    listing=$(wrestool -l "$exe" 2>&1) || die "$1.exe: wrestool cannot read its resources: $listing"
    [ "$(grep -c -- '--type=16 ' <<<"$listing")" -eq 1 ] ||
        die "$1.exe has not exactly one version information: $listing"
    local groups=1
    if [ "$1" = qxeditor ]; then groups=2; fi
    [ "$(grep -c -- '--type=14 ' <<<"$listing")" -eq "$groups" ] ||
        die "$1.exe has not $groups icons: $listing"
    [ "$(grep -c -- '--type=24 ' <<<"$listing")" -eq 1 ] || die "$1.exe has no manifest: $listing"
    strings=$(version_strings "$exe")
    expected=$(printf '%s\n' "FileDescription=$description" "FileVersion=$version" \
        "InternalName=$1" \
        "LegalCopyright=Copyright (C) the qxtools developers. GNU GPL version 2 or later." \
        "OriginalFilename=$1.exe" "ProductName=qxtools" "ProductVersion=$version")
    if [ "$strings" != "$expected" ]; then
        die "$1.exe's version information is not its own:"$'\n'"$strings"
    fi
    # The numbers of the fixed part, after its signature and structure version: the file's and
    # the product's version, major.minor and patch.0, as two 32-bit words each.
    local major minor patch words
    IFS=. read -r major minor patch <<<"$version"
    words=$(wrestool -x --raw -t 16 "$exe" | od -An -tx4 -w4 -v | tr -d ' ' |
        awk '$0 == "feef04bd" { at = NR } at && NR >= at + 2 && NR <= at + 5' | tr '\n' ' ')
    printf -v expected '%08x %08x %08x %08x ' $(((major << 16) | minor)) $((patch << 16)) \
        $(((major << 16) | minor)) $((patch << 16))
    [ "$words" = "$expected" ] || die "$1.exe's file and product versions are $words, not $version"
    # Each icon group: a 6-byte header, then 14 bytes a picture, starting with its width and
    # height (0 for 256): every size Windows asks for, from 16 pixels (the small icons of
    # Explorer's lists) to 256.
    local sizes group
    for group in $(seq "$groups"); do
        sizes=$(wrestool -x --raw -t 14 -n "$group" "$exe" | od -An -tu1 -j6 -w14 -v |
            awk '{ print $1 "x" $2 }' | tr '\n' ' ')
        [ "$sizes" = "16x16 20x20 24x24 32x32 40x40 48x48 64x64 128x128 0x0 " ] ||
            die "$1.exe's icon $group holds the pictures $sizes, not 16 to 256 pixels"
    done
    [ "$(grep -c -- '--type=3 ' <<<"$listing")" -eq $((groups * 9)) ] ||
        die "$1.exe's icon pictures: $listing"
    # qxlevel's own picture, not the editor's.
    if [ "$1" = qxlevel ] && cmp -s <(wrestool -x --raw -t 3 -n 1 "$exe") \
            <(wrestool -x --raw -t 3 -n 1 "$out/qxeditor.exe"); then
        die "qxlevel.exe shows the editor's icon"
    fi
    wrestool -x --raw -t 24 "$exe" >"$logs/$1.manifest"
    for setting in 'PerMonitorV2' '<longPathAware[^>]*>true<' '<supportedOS Id=' \
            '<consoleAllocationPolicy[^>]*>detached<' \
            "name=\"qxtools.$1\" version=\"$version.0\""; do
        grep -q -- "$setting" "$logs/$1.manifest" || die "$1.exe's manifest lacks $setting"
    done
}

imports() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print tolower($3)}'; }

for program in "${programs[@]}"; do
    # Stripped by the linker: strip would stamp the time into the header again.
    cp "$out/win64/bin/$program.exe" "$out/$program.exe"
    while read -r dll; do
        if ! printf '%s\n' "${dlls[@]}" | grep -qix "$dll" && ! grep -Eq "$system_dlls" <<<"$dll"; then
            die "$program.exe needs $dll, which is neither shipped nor part of Windows"
        fi
    done < <(imports "$out/$program.exe")
done
check_resources qxeditor "BLORVIK-ZAP level editor"
check_resources qxsetup "BLORVIK-ZAP setup screen"
check_resources qxlevel "BLORVIK-ZAP level renderer and checker"
for dll in "${dlls[@]}"; do cp "$prefix/bin/$dll" "$out/"; done
cp "$out/win64/assets/edback.pcx" "$out/"
log "programs: build-windows/{qxeditor,qxsetup,qxlevel}.exe (version $version)"

# --- The package ---------------------------------------------------------------------------------
# One folder, so that unpacking never lands files in a game folder unasked; the sample
# setup.qx1 in a folder of its own, so that copying the programs never replaces one.

name=qxtools-$version-win64
stage=$out/package
rm -rf "$stage"
mkdir -p "$stage/$name/sample" "$stage/$name/licenses"
for file in "${programs[@]/%/.exe}" "${dlls[@]}" edback.pcx; do cp "$out/$file" "$stage/$name/"; done
cp "$root/assets/setup.qx1" "$stage/$name/sample/setup.qx1"
# README.txt as Notepad of every Windows shows it: CR LF, and lines short enough for its
# window.
sed "s/@VERSION@/$version/g" "$root/tools/windows/README-win64.txt" | sed 's/$/\r/' \
    >"$stage/$name/README.txt"
long=$(tr -d '\r' <"$stage/$name/README.txt" | awk 'length($0) >= 80 { print NR": "$0 }')
[ -z "$long" ] || die "README.txt has lines of 80 characters or more:"$'\n'"$long"

# The licences: every text a program or DLL of the package needs, named in the table below by
# what it covers.
licenses=$stage/$name/licenses
cp "$root/LICENSE" "$licenses/GPL-2.0.txt"
cp /usr/share/common-licenses/GPL-3 "$licenses/GPL-3.0.txt"
cp /usr/share/doc/fonts-pc/copyright "$licenses/fonts-pc-CC-BY-SA-4.0.txt"
cp "$prefix/share/licenses/SDL2/LICENSE.txt" "$licenses/SDL2.txt"
# Besides SDL's own licence, the notices of the code of others in SDL (its maths functions,
# the software YUV converter, hidapi, ...), as Debian's package of the same source states them.
cp "$prefix/share/licenses/SDL2/copyright" "$licenses/SDL2-notices.txt"
cp "$prefix/share/licenses/libpng/LICENSE" "$licenses/libpng.txt"
cp "$prefix/share/licenses/zlib/LICENSE" "$licenses/zlib.txt"
# As Debian's packages state them: GCC's runtime (libgcc, libstdc++; GPL 3 with the GCC Runtime
# Library Exception, whose text is in it), and MinGW-w64's (its C runtime, the import libraries
# of Windows' DLLs, and winpthreads).
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licenses/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licenses/mingw-w64-runtime-and-winpthreads.txt"

# What each linked piece is, by the name of the file the linker took it from; "own" is the
# code of the program or DLL itself.
declare -A licence_of=(
    [crtbegin.o]=gcc-runtime.txt [crtend.o]=gcc-runtime.txt [libgcc.a]=gcc-runtime.txt
    [libgcc_eh.a]=gcc-runtime.txt [libstdc++.a]=gcc-runtime.txt [libsupc++.a]=gcc-runtime.txt
    [crt2.o]=mingw-w64-runtime-and-winpthreads.txt [dllcrt2.o]=mingw-w64-runtime-and-winpthreads.txt
    [libmingw32.a]=mingw-w64-runtime-and-winpthreads.txt
    [libmingwex.a]=mingw-w64-runtime-and-winpthreads.txt
    [libmsvcrt.a]=mingw-w64-runtime-and-winpthreads.txt
    [libmoldname.a]=mingw-w64-runtime-and-winpthreads.txt
    [libpthread.a]=mingw-w64-runtime-and-winpthreads.txt
    [libwinpthread.a]=mingw-w64-runtime-and-winpthreads.txt
    [libSDL2.dll.a]=SDL2.txt [libpng16.dll.a]=libpng.txt [libz.dll.a]=zlib.txt
    [libqx_font_data.a]=fonts-pc-CC-BY-SA-4.0.txt
)
declare -A licence_of_dll=([sdl2.dll]=SDL2.txt [libpng16.dll]=libpng.txt [zlib1.dll]=zlib.txt)

# dep5_files COPYRIGHT: the Files: patterns of a Debian copyright file (DEP-5), each as
# "PATTERN<TAB>LICENCE", in the file's order (for a path, the last pattern it matches counts).
dep5_files() {
    awk 'function flush() { if (n && licence != "") for (i = 1; i <= n; i++) print pattern[i] "\t" licence
                             n = 0; licence = ""; field = "" }
         /^$/ { flush(); next }
         /^[^ \t]/ { field = $1 }
         field == "Files:" { for (i = (/^Files:/ ? 2 : 1); i <= NF; i++) pattern[++n] = $i; next }
         /^License:/ { sub(/^License: */, ""); licence = $0 }
         END { flush() }' "$1"
}
# dep5_texts COPYRIGHT: the licences whose text the file holds (a License: paragraph of its
# own, with no Files:), one name a line.
dep5_texts() {
    awk '/^$/ { if (name != "" && !files) print name; name = ""; files = 0; next }
         /^Files:/ { files = 1 }
         /^License:/ { name = $0; sub(/^License: */, "", name) }
         END { if (name != "" && !files) print name }' "$1"
}

# check_sdl_notices MAP SOURCES: the notices SDL2.dll's own objects need are shipped. Each
# object of SDL's build (a member of its objects.a, named after its source file) is traced to
# its source's path in SDL's tree (SOURCES, made by build-deps.sh), that path to the Files:
# paragraph of Debian's copyright file for SDL that states its notice, and each licence that
# paragraph names to its text: in SDL2-notices.txt (Debian's file, shipped whole), or, where
# that file points to Debian's common licences, the package's own copy.
check_sdl_notices() {
    local map=$1 sources=$2 notices=$licenses/SDL2-notices.txt member base paths path
    local pattern licence found name texts patterns
    [ -s "$sources" ] || die "no list of SDL2's sources: $sources"
    patterns=$(dep5_files "$notices")
    texts=$(dep5_texts "$notices")
    declare -A common=([GPL-3]=GPL-3.0.txt)
    while read -r member; do
        base=${member%.obj}
        base=${base%.res}
        paths=$(awk -v base="$base" '$0 == base || substr($0, length($0) - length(base)) == "/" base' \
            "$sources")
        [ -n "$paths" ] || die "SDL2.dll links $member, whose source is not in $sources"
        while read -r path; do
            found=""
            while IFS=$'\t' read -r pattern licence; do
                # shellcheck disable=SC2053  # the pattern is a glob
                if [[ $path == $pattern ]]; then found=$licence; fi
            done <<<"$patterns"
            [ -n "$found" ] || die "SDL2.dll: no paragraph of SDL's copyright file covers $path"
            while read -r name; do
                [ -n "$name" ] || continue
                grep -qxF -- "$name" <<<"$texts" ||
                    die "SDL2.dll: $path is under $name, whose text is not in SDL2-notices.txt"
                if [ -n "${common[$name]:-}" ] && [ ! -f "$licenses/${common[$name]}" ]; then
                    die "SDL2.dll: $path is under $name, but licenses/${common[$name]} is missing"
                fi
            done < <(sed 's/,//g; s/ or /\n/g; s/ and /\n/g' <<<"$found")
            echo "SDL2.dll $path SDL2-notices.txt ($found)" >>"$logs/licences.txt"
        done <<<"$paths"
    done < <(awk '/\/objects\.a\(/ { sub(/.*\/objects\.a\(/, ""); sub(/\).*/, ""); print }' "$map" |
        LC_ALL=C sort -u)
}

# linked_files MAP: the files a link took code from: the archives that gave members, and the
# object files loaded.
linked_files() {
    awk '/^Archive member included/ { members = 1; next }
         members && /^[^ ]/ && /\.a\(/ { sub(/\(.*/, ""); print; next }
         members && /^$/ { next }
         members && !/^ / { members = 0 }
         /^LOAD .*\.o$/ { print $2 }' "$1" | sort -u
}

# check_licences NAME MAP OWN: every file NAME's link took code from has its licence in the
# package; OWN is the licence of NAME's own code (its build folder's files).
check_licences() {
    local name=$1 map=$2 own=$3 file base licence
    [ -s "$map" ] || die "no linker map for $name: $map"
    while read -r file; do
        base=${file##*/}
        licence=${licence_of[$base]:-}
        if [ -z "$licence" ] && [[ $base =~ ^lib(.*)\.a$ ]] &&
                grep -Eq "$system_dlls" <<<"${BASH_REMATCH[1],,}.dll"; then
            # The import library of one of Windows' own DLLs, made by MinGW-w64.
            licence=mingw-w64-runtime-and-winpthreads.txt
        fi
        if [ -z "$licence" ] && [[ $file != /usr/* && $file != "$prefix"/* ]]; then
            licence=$own
        fi
        [ -n "$licence" ] || die "$name links $file, whose licence this script does not know"
        [ -f "$licenses/$licence" ] || die "$name links $file, but licenses/$licence is missing"
        echo "$name $base $licence" >>"$logs/licences.txt"
    done < <(linked_files "$map")
}
: >"$logs/licences.txt"
for program in "${programs[@]}"; do
    check_licences "$program.exe" "$out/win64/bin/$program.exe.map" GPL-2.0.txt
done
check_licences SDL2.dll "$prefix/share/link-maps/SDL2.map" SDL2-notices.txt
check_sdl_notices "$prefix/share/link-maps/SDL2.map" "$prefix/share/link-maps/SDL2.sources"
check_licences libpng16.dll "$prefix/share/link-maps/libpng16.map" libpng.txt
check_licences zlib1.dll "$prefix/share/link-maps/zlib1.map" zlib.txt
for file in "${programs[@]/%/.exe}" "${dlls[@]}"; do
    while read -r dll; do
        grep -Eq "$system_dlls" <<<"$dll" && continue
        [ -n "${licence_of_dll[$dll]:-}" ] && [ -f "$licenses/${licence_of_dll[$dll]}" ] ||
            die "$file imports $dll, which has no licence in the package"
    done < <(imports "$stage/$name/$file")
done
log "licences: every file linked and every DLL imported has its text (logs/licences.txt)"

# The texts in CR LF, as Notepad of every Windows shows them, and the release notes beside
# README.txt.
for text in "$licenses"/*.txt; do sed -i 's/\r$//; s/$/\r/' "$text"; done
sed 's/\r$//; s/$/\r/' "$root/docs/changelog" >"$stage/$name/CHANGES.txt"

# The same sources give the same zip: fixed times, names in order, the same permissions
# whatever the umask, no owners or extra attributes.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$zip_file" -@)
log "package: build-windows/$name.zip ($(du -k "$zip_file" | cut -f1) KB)"

# The installer of the same files, for the user who runs it, with Start menu entries and the
# level file type (tools/windows/make-msi.sh).
msi_file=$out/$name.msi
run "$logs/msi.log" "$root/tools/windows/make-msi.sh" "$stage/$name" "$version" "$msi_file"
log "installer: build-windows/$name.msi ($(du -k "$msi_file" | cut -f1) KB)"

# The source of what is in the zip, to publish beside it: made from the commit. A tree that
# is no checkout is the source archive already.
sums=("$name.zip" "$name.msi")
if $checkout; then
    "$root/tools/make-source-archive.sh" "$out" >"$logs/source.log" 2>&1 || {
        cat "$logs/source.log" >&2
        die "the source archive could not be made"
    }
    log "source: build-windows/$(tail -1 "$logs/source.log")"
    sums+=("qxtools-$version-source.tar.gz")
else
    log "source: no git checkout, so no source archive: this tree is the source archive"
fi

# The sums of what is published together: these files, and the Debian package of the same
# version when the package preset has made it (build-package/), copied beside them so that
# the folder holds every file its sums name.
shopt -s nullglob
rm -f "$out"/qxtools_*.deb
for deb in "$root"/build-package/qxtools_"$version"_*.deb; do
    cp "$deb" "$out/"
    sums+=("${deb##*/}")
done
shopt -u nullglob
(cd "$out" && sha256sum "${sums[@]}") >"$out/SHA256SUMS"
log "sums: build-windows/SHA256SUMS ($(wc -l <"$out/SHA256SUMS") files)"

if $test; then
    "$root/tools/windows/wine-tests.sh" "$out"
fi
log "done in $SECONDS s"
