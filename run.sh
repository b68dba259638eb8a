#!/usr/bin/env bash
# Builds the two programs, prepares the working folder work/ and starts a program:
#   ./run.sh              the level editor on a new level (LEVEL1.QX, LEVEL2.QX, ...)
#   ./run.sh edit NAME    the level editor on level NAME: continues it when its file exists
#   ./run.sh setup        the setup screen
# Only the programs and what they are made from are built, in build-run/ (no tests). The
# Debian packages of tools/debian-packages.txt are installed first when something the build
# needs is missing; QX_NO_INSTALL=1 never installs anything (other distributions: install
# CMake, a C++20 compiler, pkg-config, SDL2, libpng, FreeType and the fonts-pc fonts).
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-edit}" in
    setup | edit) ;;
    *)
        echo "usage: ./run.sh [edit [NAME] | setup]" >&2
        exit 2
        ;;
esac

# What the build of the two programs needs; the fonts may lie elsewhere when QX_TEXT_FONT
# and QX_GRAPHICS_FONT say so in build-run/CMakeCache.txt.
build_needs_found() {
    command -v cmake >/dev/null && command -v c++ >/dev/null && command -v pkg-config >/dev/null &&
        command -v gzip >/dev/null && pkg-config --exists sdl2 libpng freetype2 &&
        { [ -e build-run/CMakeCache.txt ] ||
            { [ -e /usr/share/fonts/pc/Px_IBM_VGA9.ttf ] && [ -e /usr/share/fonts/pc/Px_IBM_CGA.ttf ]; }; }
}
if [ "${QX_NO_INSTALL:-0}" != 1 ] && ! build_needs_found; then
    ./tools/install-deps.sh
fi

if [ ! -e build-run/CMakeCache.txt ]; then
    echo "Building qxeditor and qxsetup in build-run/ (the first build takes a minute)"
    cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQX_BENCH=OFF \
        >/dev/null
fi
cmake --build build-run -j "$(nproc)" --target qxeditor qxsetup

root=$(pwd)
mkdir -p work
if ! ls work | grep -qix 'setup.qx1'; then
    cp assets/setup.qx1 work/setup.qx1
fi
cd work

case "${1:-edit}" in
    setup)
        exec "$root/build-run/bin/qxsetup"
        ;;
    edit)
        name=${2:-}
        if [ -z "$name" ]; then
            n=1
            while ls | grep -qix "level$n.qx"; do n=$((n + 1)); done
            name="level$n"
        fi
        # The file the editor makes of NAME: its name part (after the last \ / or :, up
        # to the first dot, at most 8 characters) with .QX, found in any case.
        base=${name##*[\\/:]}
        base=${base%%.*}
        file="${base:0:8}.qx"
        if [ -n "$base" ] && ls -A | grep -qixF -- "$file"; then
            exec "$root/build-run/bin/qxeditor" --continue "$name"
        fi
        exec "$root/build-run/bin/qxeditor" -- "$name"
        ;;
esac
