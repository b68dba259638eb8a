#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build with GCC (unit,
# headless, window and terminal tests, the README's pictures), the release build of
# everything with Clang, the programs alone as a user or a packager builds them
# (installed, packaged and run from the package), the README's commands, the ASan+UBSan
# build, a short run of each fuzz target, the Windows build, whose programs run under Wine
# against the release build's, and the browser edition, run in Chromium against the
# release build's programs.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=${QX_JOBS:-$(nproc)}  # QX_JOBS=N keeps a shared machine free
started=$SECONDS

# A compiler cache kept outside the build trees, as the Windows libraries' cache is: the
# builds below share most of their objects (the release, package and cross builds' tools),
# and a run on a fresh clone compiles again only what changed. Paths under the tree are
# hashed relative to it, so that a clone in another folder finds the same objects (the
# debug information of the sanitizer and fuzz builds may then name the folder of the clone
# that compiled an object first). QX_CCACHE=0 compiles everything afresh.
if [ "${QX_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/qxtools/ccache}
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    ccache --zero-stats >/dev/null
fi

# Each stage says its time when it ends, and the run ends with every stage's time.
stage_name=""
stage_started=$SECONDS
stage_times=()
end_stage() {
    [ -n "$stage_name" ] || return 0
    local took=$((SECONDS - stage_started))
    echo "== $stage_name: $took s"
    stage_times+=("$(printf '%6d s  %s' "$took" "$stage_name")")
    stage_name=""
}
stage() {
    end_stage
    stage_name=$1
    stage_started=$SECONDS
    echo "== $stage_name"
}

stage "formatting and layers"
./tools/check-format.sh
./tools/check-includes.sh

stage "release build (GCC)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

stage "release build's tests (unit, headless, window, terminal) and the README's pictures"
ctest --preset default -j "$jobs"
./tools/make-readme-pictures.sh --check build

stage "release build of everything with Clang"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"

stage "the programs alone (BUILD_TESTING=OFF): installed, packaged, run"
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
./tools/check-package.sh build-clang build-package

stage "the README's commands, run as written in a scratch copy of the tree"
QX_JOBS="$jobs" ./tools/check-readme.sh

stage "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

stage "sanitizer build's tests"
ctest --preset asan -j "$jobs" -LE real-host

stage "fuzz targets"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzzers
QX_JOBS="$jobs" ./tools/run-fuzzers.sh build-fuzz "${QX_FUZZ_SECONDS:-20}"

stage "Windows build (MinGW-w64), tested under Wine"
./tools/build-windows.sh --test

stage "browser edition (emscripten), tested in Chromium"
./tools/build-web.sh --test

end_stage
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
    echo "== compiler cache ($CCACHE_DIR) this run:"
    ccache --show-stats 2>/dev/null | grep -E '^ *(Hits|Misses):' || true
fi
echo "== stage times"
printf '%s\n' "${stage_times[@]}"
echo "== all checks passed in $((SECONDS - started)) s"
