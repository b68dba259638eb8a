#!/usr/bin/env bash
# Shows that a commit's release files are the same bytes from any machine: the commit is built
# twice from nothing, from two clones in folders of different names and depths, each with its
# own empty cache of the Windows libraries, its own temporary folder and its own umask (but
# cpack's, whose umask gives the modes of the .deb's own members, is 022 on both), and the
# files to publish are compared:
#   the Windows zip, its installer (.msi), the source archive and SHA256SUMS beside them
#   (tools/build-windows.sh),
#   the Debian package (the package preset and cpack -G DEB),
#   the source archive of the Linux build (its source_archive target).
# Then the published source archive is unpacked outside git and built a third time, with a
# cache of its own: it must give the same zip, .msi and .deb.
#
#   tools/check-reproducible.sh [COMMIT]     (default: HEAD; uncommitted changes are not in it)
#
# Slow: each side builds the Windows libraries too (several minutes). Prints each file's
# sha256 and ends with exit code 1 when the two sides differ. QX_JOBS sets the parallel jobs
# of each side (the two sides run one after the other). QX_REPRO_KEEP=1 keeps the folders.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
commit=$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")
jobs=${QX_JOBS:-$(nproc)}
# No compiler cache: an object from the other side's build would hide a difference.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

log() { printf 'check-reproducible [%4ss]: %s\n' "$SECONDS" "$*" >&2; }
die() { log "error: $*"; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qx-reproducible.XXXXXX")
# shellcheck disable=SC2317  # called by the trap
cleanup() {
    if [ "${QX_REPRO_KEEP:-}" = 1 ]; then log "folders kept: $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT

# build SIDE FOLDER UMASK [ARCHIVE]: clones the commit into FOLDER (or unpacks the source
# ARCHIVE there) and builds every release file there, with caches and temporary files of its
# own; the files land in $tmp/SIDE/out.
build() {
    local side=$1 folder=$2 mask=$3 archive=${4:-}
    local home=$tmp/$side/home
    mkdir -p "$home" "$tmp/$side/tmp" "$tmp/$side/out" "$(dirname "$folder")"
    if [ -n "$archive" ]; then
        log "$side: unpacking $(basename "$archive") into $folder"
        mkdir -p "$folder"
        tar -xzf "$archive" -C "$folder" --strip-components=1
    else
        log "$side: cloning $commit into $folder"
        git clone --quiet --no-checkout "$root" "$folder"
        git -C "$folder" checkout --quiet --detach "$commit"
    fi
    log "$side: the Windows programs, with an empty cache (logs: $tmp/$side/*.log)"
    (umask "$mask"
        cd "$folder"
        export HOME=$home XDG_CACHE_HOME=$home/.cache TMPDIR=$tmp/$side/tmp QX_JOBS=$jobs
        unset QX_WIN_DEPS_CACHE SOURCE_DATE_EPOCH
        ./tools/build-windows.sh >"$tmp/$side/windows.log" 2>&1 || {
            tail -n 30 "$tmp/$side/windows.log" >&2
            die "$side: tools/build-windows.sh failed"
        }
        log "$side: the Debian package and the source archive of the Linux build"
        {
            cmake --preset package &&
                cmake --build --preset package -j "$jobs" &&
                if [ -z "$archive" ]; then cmake --build --preset package --target source_archive; fi &&
                (cd build-package && umask 022 && cpack -G DEB)
        } >"$tmp/$side/linux.log" 2>&1 || {
            tail -n 30 "$tmp/$side/linux.log" >&2
            die "$side: the Linux package build failed"
        })
    cp "$folder"/build-windows/qxtools-*-win64.zip "$folder"/build-windows/qxtools-*-win64.msi \
        "$folder"/build-package/qxtools_*.deb "$tmp/$side/out/"
    if [ -z "$archive" ]; then
        cp "$folder"/build-windows/qxtools-*-source.tar.gz "$folder"/build-windows/SHA256SUMS \
            "$tmp/$side/out/"
        cp "$folder"/build-package/qxtools-*-source.tar.gz "$tmp/$side/out/linux-build-source.tar.gz"
    elif ! grep -q 'no source archive' "$tmp/$side/windows.log"; then
        die "$side: the build from the source archive did not say that it makes none"
    fi
}

started=$SECONDS
build a "$tmp/a/qxtools" 022
first=$((SECONDS - started))
build b "$tmp/b/a-deeper/folder/named-otherwise" 077
log "cold builds: $first s and $((SECONDS - started - first)) s"

status=0
for file in "$tmp"/a/out/*; do
    name=$(basename "$file")
    a=$(sha256sum <"$file" | cut -d' ' -f1)
    b=$(sha256sum <"$tmp/b/out/$name" 2>/dev/null | cut -d' ' -f1) || b=missing
    if [ "$a" = "$b" ]; then
        printf '%s  %s\n' "$a" "$name"
    else
        printf 'DIFFERENT  %s: %s and %s\n' "$name" "$a" "$b"
        status=1
    fi
done
if ! cmp -s "$tmp/a/out/linux-build-source.tar.gz" "$tmp"/a/out/qxtools-*-source.tar.gz; then
    echo "DIFFERENT  the Linux build's source archive and the Windows build's"
    status=1
fi

# The source archive, built outside git: the same zip, .msi and .deb.
started=$SECONDS
build c "$tmp/c/unpacked/qxtools" 022 "$(ls "$tmp"/a/out/qxtools-*-source.tar.gz)"
log "build from the source archive: $((SECONDS - started)) s"
for file in "$tmp"/c/out/*; do
    name=$(basename "$file")
    if cmp -s "$file" "$tmp/a/out/$name"; then
        printf '%s  %s (from the source archive)\n' "$(sha256sum <"$file" | cut -d' ' -f1)" "$name"
    else
        printf 'DIFFERENT  %s from the source archive\n' "$name"
        status=1
    fi
done
if [ "$status" -eq 0 ]; then log "the same bytes on both sides"; else log "the sides differ"; fi
exit "$status"
