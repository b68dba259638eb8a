#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build (unit, headless,
# window and terminal tests), the ASan+UBSan build, a short run of each fuzz target, and the
# Windows build, whose programs run under Wine against the release build's.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)

echo "== formatting and layers"
./tools/check-format.sh
./tools/check-includes.sh

echo "== release build"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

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
