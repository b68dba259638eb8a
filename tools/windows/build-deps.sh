#!/usr/bin/env bash
# Cross-builds the libraries that the Windows programs link, zlib, libpng and SDL2, for 64-bit
# Windows with Debian's MinGW-w64 GCC (posix threads), from Debian's own source packages, into a
# cache folder outside any build tree, and smoke-tests the result under Wine.
#
#   tools/windows/build-deps.sh [--print-prefix] [--check]
#
#   (no option)     build, unless the prefix for these exact versions is complete already
#   --print-prefix  also print the prefix's path on stdout, as the last line:
#                       prefix=$(tools/windows/build-deps.sh --print-prefix | tail -1)
#   --check         run the smoke test on a prefix that was built before, too
#
# All other messages go to stderr. The prefix is
#   ${QX_WIN_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qxtools/win64-deps}/<key>
# where <key> names the exact Debian source versions, the compiler, the MinGW-w64 runtime and
# the recipe below. The source versions come from Debian's archive through a private apt
# configuration in a temporary folder (the system's apt sources are never touched), so a run
# needs the archive even when the prefix is cached. QX_WIN_DEPS_KEEP_WORK=1 keeps the temporary
# work folder (sources, build trees, logs) for a look after a failure.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$(cd "$here/../../cmake" && pwd)/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix
# Raise when a change to this script changes what lands in the prefix: a new key, a new build.
recipe=3
archive=http://deb.debian.org/debian
suites=(bookworm bookworm-updates)
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          mingw-w64-tools dpkg-dev debian-archive-keyring xz-utils bzip2 make cmake pkg-config
          wine64)
# The DLLs that a program needs beside it; MinGW's own runtime DLLs must not be needed at all.
dlls=(SDL2.dll libpng16.dll zlib1.dll)
runtime_dlls='^(libgcc_s_.*|libstdc\+\+-.*|libwinpthread-.*|libatomic-.*|libssp-.*|libgomp-.*)\.dll$'

log() { printf 'build-deps [%3ss]: %s\n' "$SECONDS" "$*" >&2; }
die() { log "error: $*"; exit 1; }

print_prefix=false
check=false
for arg in "$@"; do
    case "$arg" in
        --print-prefix) print_prefix=true ;;
        --check) check=true ;;
        -h|--help) sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
        *) die "unknown option '$arg' (see --help)" ;;
    esac
done
[ -f "$toolchain" ] || die "toolchain file missing: $toolchain"
jobs=${QX_JOBS:-$(nproc)}

# --- The build machine's packages ---------------------------------------------------------------

"$here/../install-deps.sh" "${packages[@]}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    die "wine64 is installed but its programs are neither in PATH nor in /usr/lib/wine"
fi

# --- A temporary work folder, and a private apt configuration in it ------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/qx-win-deps.XXXXXX")
# shellcheck disable=SC2317  # called by the trap
cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then "$wineserver" -k 2>/dev/null || true; fi
    if [ "${QX_WIN_DEPS_KEEP_WORK:-}" = 1 ]; then log "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
# apt downloads as the user _apt, which must be able to reach its folders.
chmod 755 "$work"
apt_user=""
if [ "$(id -u)" -eq 0 ] && id -u _apt >/dev/null 2>&1; then apt_user=_apt; fi

# run LOG COMMAND...: runs one command with its output in LOG; on failure shows the end of it.
run() {
    local logfile=$1
    shift
    # 9 is the cache lock: a program that stays behind (wineserver) must not hold it.
    if ! "$@" >>"$logfile" 2>&1 9>&-; then
        log "failed: $*"
        tail -n 40 "$logfile" | sed 's/^/    /' >&2
        log "whole log: $logfile (kept with QX_WIN_DEPS_KEEP_WORK=1)"
        exit 1
    fi
}

apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for suite in "${suites[@]}"; do
    echo "deb-src [signed-by=$keyring] $archive $suite main"
done >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o APT::Get::Only-Source=true)
log "reading Debian's source index (${suites[*]})"
run "$work/apt.log" apt-get "${apt_opts[@]}" update
# What apt-get source would fetch: the .dsc file names give the exact versions.
uris=$(apt-get "${apt_opts[@]}" source --print-uris zlib libpng1.6 libsdl2 2>>"$work/apt.log") ||
    die "apt-get source --print-uris failed: $(tail -n 5 "$work/apt.log")"
declare -A version upstream
for name in zlib libpng1.6 libsdl2; do
    dsc=$(awk -v n="${name}_" 'index($2, n) == 1 && $2 ~ /\.dsc$/ {print $2}' <<<"$uris")
    [ -n "$dsc" ] || die "no source package '$name' in $archive (${suites[*]})"
    version[$name]=${dsc#"${name}_"}
    version[$name]=${version[$name]%.dsc}
    upstream[$name]=${version[$name]%-*}
done
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
crt_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
key="zlib-${version[zlib]}_libpng1.6-${version[libpng1.6]}_libsdl2-${version[libsdl2]}"
key+="_gcc-posix-${gcc_version}_mingw-w64-${crt_version}_r${recipe}"

cache=${QX_WIN_DEPS_CACHE:-${XDG_CACHE_HOME:-${HOME:?}/.cache}/qxtools/win64-deps}
prefix=$cache/$key
stamp=$prefix/.complete
mkdir -p "$cache"
exec 9>"$cache/.lock"
if ! flock -n 9; then
    log "waiting for another build in $cache"
    flock 9
fi

# --- Smoke test: a program against the prefix, run under Wine ------------------------------------

# The version a program should report, from a Debian upstream version: 1.2.13.dfsg -> 1.2.13.
plain_version() { sed -E 's/^([0-9]+(\.[0-9]+)*).*/\1/' <<<"$1"; }

imports() { "$triplet-objdump" -p "$1" | awk '/DLL Name:/ {print $3}'; }

smoke_test() {
    local dir=$work/smoke
    mkdir -p "$dir/src"
    cat >"$dir/src/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(qx_win_deps_smoke CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
add_executable(smoke smoke.cpp)
target_link_libraries(smoke PRIVATE PkgConfig::SDL2 PkgConfig::PNG PkgConfig::ZLIB)
EOF
    cat >"$dir/src/smoke.cpp" <<'EOF'
// Prints the versions that SDL2.dll, libpng16.dll and zlib1.dll report, and which of them Windows
// loaded from the program's own folder. SDL is not initialised: no display is needed. The line
// is made on a thread, so that libstdc++'s threads are linked in too.
#include <SDL.h>
#include <png.h>
#include <windows.h>
#include <zlib.h>
#include <cstdio>
#include <string>
#include <thread>

static std::string folder(HMODULE module)
{
    char path[MAX_PATH];
    const std::string name(path, GetModuleFileNameA(module, path, MAX_PATH));
    return name.substr(0, name.find_last_of('\\'));
}

int main(int, char**)
{
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    const png_uint_32 png = png_access_version_number();
    std::string line;
    std::thread([&] {
        line = "SDL " + std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." +
               std::to_string(sdl.patch) + ", libpng " + std::to_string(png / 10000) + "." +
               std::to_string(png / 100 % 100) + "." + std::to_string(png % 100) + ", zlib " +
               zlibVersion() + "; beside the program:";
        for (const char* dll : {"SDL2.dll", "libpng16.dll", "zlib1.dll"})
            if (GetModuleHandleA(dll) && folder(GetModuleHandleA(dll)) == folder(nullptr))
                line += std::string(" ") + dll;
    }).join();
    std::printf("%s\n", line.c_str());
    return 0;
}
EOF
    log "smoke test: building a program against the prefix"
    run "$dir/build.log" cmake -S "$dir/src" -B "$dir/build" -G "Unix Makefiles" \
        --toolchain "$toolchain" -DQX_WIN_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
    run "$dir/build.log" cmake --build "$dir/build"
    local exe=$dir/build/smoke.exe dll name
    [ -f "$exe" ] || die "smoke test: $exe was not built"
    for dll in "${dlls[@]}"; do
        imports "$exe" | grep -qix "$dll" || die "smoke test: the program does not import $dll"
        cp "$prefix/bin/$dll" "$dir/build/"
    done
    for name in "$exe" "${dlls[@]/#/$prefix/bin/}"; do
        if imports "$name" | grep -Eqi "$runtime_dlls"; then
            die "smoke test: $(basename "$name") needs MinGW's runtime DLLs: $(imports "$name" | tr '\n' ' ')"
        fi
    done

    log "smoke test: running it with $wine"
    export WINEPREFIX=$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    # Wine has a zlib1.dll of its own, which it would load instead of the program's one (and
    # still report the program's folder): tell it to take the program's. This also makes the
    # Wine prefix. Mono and Gecko, which Wine would offer to fetch, are switched off above.
    run "$dir/wine.log" env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$wine" reg add \
        'HKCU\Software\Wine\AppDefaults\smoke.exe\DllOverrides' /v zlib1 /d native /f
    local output expected status=0
    output=$(cd "$dir/build" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 \
        "$wine" smoke.exe 2>>"$dir/wine.log" 9>&-) || status=$?
    "$wineserver" -w 2>/dev/null || true
    output=${output//$'\r'/}
    expected="SDL $(plain_version "${upstream[libsdl2]}")"
    expected+=", libpng $(plain_version "${upstream[libpng1.6]}")"
    expected+=", zlib $(plain_version "${upstream[zlib]}"); beside the program: ${dlls[*]}"
    if [ "$status" -ne 0 ] || [ "$output" != "$expected" ]; then
        log "smoke test FAILED (exit status $status)"
        log "  expected: $expected"
        log "  got:      $output"
        sed 's/^/    wine: /' "$dir/wine.log" >&2
        exit 1
    fi
    log "smoke test passed: $output"
}

finish() {
    log "prefix: $prefix"
    log "DLLs to ship (in $prefix/bin): ${dlls[*]}"
    log "done in $SECONDS s"
    if $print_prefix; then printf '%s\n' "$prefix"; fi
    exit 0
}

if [ -f "$stamp" ]; then
    log "up to date: $key"
    if $check; then smoke_test; fi
    finish
fi

# --- Sources ------------------------------------------------------------------------------------

if [ -e "$prefix" ]; then
    log "removing an unfinished build: $prefix"
    rm -rf "$prefix"
fi
mkdir -p "$prefix"
mkdir -p "$work/src" "$work/build"
if [ -n "$apt_user" ]; then chown "$apt_user" "$work/src"; fi
log "fetching sources: zlib ${version[zlib]}, libpng1.6 ${version[libpng1.6]}, libsdl2 ${version[libsdl2]}"
# apt checks the Release file's signature and each file's hash; dpkg-source applies Debian's patches.
(cd "$work/src" && run "$work/apt.log" apt-get "${apt_opts[@]}" source zlib libpng1.6 libsdl2)
declare -A srcdir
for name in zlib libpng1.6 libsdl2; do
    srcdir[$name]=$work/src/$name-${upstream[$name]}
    [ -d "${srcdir[$name]}" ] || die "apt-get source left no folder ${srcdir[$name]}"
done

# --- The same bytes from any machine --------------------------------------------------------------
# Nothing of the build machine or the moment goes into a DLL: the temporary work folder and the
# cache folder are mapped to fixed names in every path the compiler writes (__FILE__ in SDL's
# assertions), the linker writes no time stamp, each DLL has a fixed image base (ld would
# otherwise derive one from the output's path), and the symbols are left out by the linker
# itself (strip would stamp the time again). The linker's map of each DLL goes to
# share/link-maps/, for the packager's check of what each DLL links statically.
prefix_map="-ffile-prefix-map=$work=/qxtools-win-deps -ffile-prefix-map=$prefix=/qxtools-win-deps/prefix"
# ldflags NAME BASE: a DLL's link flags.
ldflags() {
    printf '%s' "-static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp -Wl,--image-base=$2" \
        " -Wl,-Map=$prefix/share/link-maps/$1.map"
}
mkdir -p "$prefix/share/link-maps"
export SOURCE_DATE_EPOCH=315532800

# --- zlib ---------------------------------------------------------------------------------------
# Debian's zlib source leaves out win32/ (zlib's Makefile.gcc, .def and .rc), and zlib's CMake
# build needs win32/zlib1.rc with MinGW: the DLL is built here directly, named as upstream's
# Makefile.gcc names it (zlib1.dll, libz.dll.a), exporting zlib's API through ZLIB_DLL.

log "building zlib"
src=${srcdir[zlib]}
out=$work/build/zlib
mkdir -p "$out"
objects=()
for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
            inftrees trees uncompr zutil; do
    # shellcheck disable=SC2086  # prefix_map is a list of words
    run "$out/build.log" "$cc" -O2 $prefix_map -Wall -DZLIB_DLL -I"$src" -c "$src/$file.c" -o "$out/$file.o"
    objects+=("$out/$file.o")
done
# shellcheck disable=SC2046  # ldflags gives a list of words
run "$out/build.log" "$cc" -shared $(ldflags zlib1 0x6c600000) -o "$out/zlib1.dll" "${objects[@]}" \
    -Wl,--out-implib,"$out/libz.dll.a"
mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
cp "$out/zlib1.dll" "$prefix/bin/"
cp "$out/libz.dll.a" "$prefix/lib/"
cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
zlib_version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"$/\1/p' "$src/zlib.h")
[ -n "$zlib_version" ] || die "no ZLIB_VERSION in $src/zlib.h"
sed -e "s|@prefix@|$prefix|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${exec_prefix}/lib|" \
    -e "s|@sharedlibdir@|\${exec_prefix}/lib|; s|@includedir@|\${prefix}/include|" \
    -e "s|@VERSION@|$zlib_version|" "$src/zlib.pc.in" >"$prefix/lib/pkgconfig/zlib.pc"

# --- libpng and SDL2: CMake with the project's toolchain file ----------------------------------

# cmake_build NAME DLL_NAME IMAGE_BASE SOURCE CMAKE_OPTIONS...
cmake_build() {
    local name=$1 dll=$2 base=$3 src=$4
    shift 4
    local out=$work/build/$name
    log "building $name"
    run "$out.log" cmake -S "$src" -B "$out" -G "Unix Makefiles" --toolchain "$toolchain" \
        -DQX_WIN_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_C_FLAGS="$prefix_map" \
        -DCMAKE_SHARED_LINKER_FLAGS="$(ldflags "$dll" "$base")" "$@"
    run "$out.log" cmake --build "$out" -j"$jobs"
    run "$out.log" cmake --install "$out"
}

cmake_build libpng libpng16 0x6c400000 "${srcdir[libpng1.6]}" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF

# Windows' video, events and renderers (software, Direct3D 9/11/12, OpenGL) are on by default;
# left out: the static library, the test library and tests, ccache.
cmake_build SDL2 SDL2 0x6c000000 "${srcdir[libsdl2]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL_CCACHE=OFF -DSDL2_DISABLE_UNINSTALL=ON

# --- Licences, the check, and the stamp ---------------------------------------------------------

install_licence() {
    mkdir -p "$prefix/share/licenses/$1"
    cp "$2" "$prefix/share/licenses/$1/"
}
install_licence zlib "${srcdir[zlib]}/LICENSE"
install_licence libpng "${srcdir[libpng1.6]}/LICENSE"
install_licence SDL2 "${srcdir[libsdl2]}/LICENSE.txt"
# Debian's statement of every notice in SDL's source, file by file (DEP-5), and the source
# file of each object in SDL2.dll (CMake names each object after its source's path), from
# which the packager learns the notices SDL2.dll needs.
install_licence SDL2 "${srcdir[libsdl2]}/debian/copyright"
(cd "$work/build/SDL2/CMakeFiles/SDL2.dir" && find . -name '*.obj' -o -name '*.res' |
    sed 's|^\./||; s|\.obj$||; s|\.res$||' | LC_ALL=C sort) >"$prefix/share/link-maps/SDL2.sources"
[ -s "$prefix/share/link-maps/SDL2.sources" ] || die "no object files of SDL2 found"

for dll in "${dlls[@]}"; do
    [ -f "$prefix/bin/$dll" ] || die "the build made no $prefix/bin/$dll"
done
for file in lib/libz.dll.a lib/libpng16.dll.a lib/libSDL2.dll.a lib/libSDL2main.a \
            lib/pkgconfig/zlib.pc lib/pkgconfig/libpng.pc lib/pkgconfig/sdl2.pc \
            lib/cmake/SDL2/SDL2Config.cmake include/png.h include/SDL2/SDL.h; do
    [ -e "$prefix/$file" ] || die "the build left no $prefix/$file"
done

smoke_test

log "built from nothing in $SECONDS s"
{
    echo "key: $key"
    echo "built: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
    for name in zlib libpng1.6 libsdl2; do echo "source: $name ${version[$name]}"; done
} >"$stamp.tmp"
mv "$stamp.tmp" "$stamp"
finish
