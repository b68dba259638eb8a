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

echo "== formatting and layers"
./tools/check-format.sh
./tools/check-includes.sh

echo "== release build (GCC)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
./tools/make-readme-pictures.sh --check build

echo "== release build of everything with Clang"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"

echo "== the programs alone (BUILD_TESTING=OFF): installed, packaged, run"
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
./tools/check-package.sh build-clang build-package

echo "== the README's commands, run as written in a scratch copy of the tree"
QX_JOBS="$jobs" ./tools/check-readme.sh

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" -LE real-host

echo "== fuzz targets"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzzers
./tools/run-fuzzers.sh build-fuzz "${QX_FUZZ_SECONDS:-20}"

echo "== Windows build (MinGW-w64), tested under Wine"
./tools/build-windows.sh --test

echo "== browser edition (emscripten), tested in Chromium"
./tools/build-web.sh --test

echo "== all checks passed in $((SECONDS - started)) s"
