#!/usr/bin/env bash
# Installs what is missing, builds, prepares the working folder work/ and starts a program:
#   ./run.sh              the level editor on a new level (LEVEL1.QX, LEVEL2.QX, ...)
#   ./run.sh edit NAME    the level editor on level NAME: continues it when its file exists
#   ./run.sh setup        the setup screen
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

root=$(pwd)
mkdir -p work
cp -f build/assets/edback.pcx work/edback.pcx 2>/dev/null || true
[ -e work/setup.qx1 ] || [ -e work/SETUP.QX1 ] || cp assets/setup.qx1 work/setup.qx1 2>/dev/null || true
cd work

case "${1:-edit}" in
    setup)
        exec "$root/build/bin/qxsetup"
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
            exec "$root/build/bin/qxeditor" --continue "$name"
        fi
        exec "$root/build/bin/qxeditor" -- "$name"
        ;;
    *)
        echo "usage: ./run.sh [edit [NAME] | setup]" >&2
        exit 2
        ;;
esac
