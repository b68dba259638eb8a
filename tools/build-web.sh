#!/usr/bin/env bash
# Builds the browser edition: qxeditor and qxsetup compiled to WebAssembly with Debian's
# emscripten, and the page that runs them, in build-web/qxtools-VERSION-web/ and
# build-web/qxtools-VERSION-web.zip. The page works from any static web server and when
# index.html is opened straight from disk.
#
#   ./tools/build-web.sh [--test]
#
#   --test   also run the browser tests in Debian's Chromium and, some of them, in Debian's
#            Firefox ESR (both headless), driven by puppeteer-core over CDP and WebDriver
#            BiDi (tools/web/package-lock.json, installed once into ~/.cache/qxtools, or
#            $QX_WEB_TEST_CACHE), against the Linux headless programs of the release build
#            (build/bin)
#
# Steps: the packages it needs (apt-get, as root or with sudo); the build-time generators
# for this machine in build-web/generators; the WebAssembly build in build-web/wasm (the
# CMake preset "web"); the page; the zip. QX_JOBS sets the number of parallel compile jobs (default: all processors).
set -euo pipefail

# shellcheck source=tools/cross-build-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/cross-build-common.sh" build-web "$@"
packages=(build-essential cmake pkg-config libfreetype-dev fonts-pc zip emscripten)
test_packages=(chromium firefox-esr)
# The tests' one JavaScript dependency, puppeteer-core, at the version and with the
# checksums of tools/web/package-lock.json; nothing downloads a browser.

prepare_build "${packages[@]}"
if $test; then
    "$root/tools/install-deps.sh" "${test_packages[@]}"
    # npm comes with Debian's nodejs package or with another build of Node.js already
    # installed; Debian's npm is installed only when there is none.
    command -v npm >/dev/null || "$root/tools/install-deps.sh" npm
fi
# Debian's emscripten runs its JavaScript optimiser with the node on PATH, which finds
# Debian's JavaScript modules only through NODE_PATH when it is another build of Node.js.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
started=$SECONDS

log "generators for this machine (build-web/generators)"
run "$logs/generators.log" cmake -S "$root" -B "$out/generators" -DQX_GENERATORS_ONLY=ON \
    -DCMAKE_BUILD_TYPE=Release
run "$logs/generators.log" cmake --build "$out/generators" -j "$jobs" \
    --target make_vga_font make_pictures make_icons
run "$logs/generators.log" "$out/generators/tools/make_icons" "$root/assets" "$out/icons"

log "WebAssembly build (build-web/wasm)"
# The preset "web": Debian's emscripten toolchain, and the generators built above.
(cd "$root" && run "$logs/wasm.log" cmake --preset web)
(cd "$root" && run "$logs/wasm.log" cmake --build --preset web -j "$jobs" --target qxeditor qxsetup)
if grep -q 'warning:' "$logs/wasm.log"; then
    grep 'warning:' "$logs/wasm.log" | sed 's/^/    /' >&2
    die "the WebAssembly build gave warnings"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/wasm/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $out/wasm/CMakeCache.txt"

# --- The page --------------------------------------------------------------------------------
name=qxtools-$version-web
site=$out/$name
rm -rf "$site"
mkdir -p "$site/licenses"
page=$root/hosts/web/page
sed "s/@VERSION@/$version/g" "$page/index.html" >"$site/index.html"
cp "$page/qxtools.css" "$page/qxtools.js" "$page/folder.js" "$page/zip.js" "$page/import.js" \
    "$page/tabs.js" "$page/pointer.js" "$page/help.js" "$page/user_data.js" \
    "$page/abandoned.js" "$page/unsaved.js" "$site/"
cp "$out/wasm/bin/qxeditor.js" "$out/wasm/bin/qxsetup.js" "$site/"
# The page's icon is the level editor's.
cp "$out/icons/qxeditor.ico" "$site/favicon.ico"
sed "s/@VERSION@/$version/g" "$root/tools/web/README-web.txt" >"$site/README.txt"
cp "$root/LICENSE" "$site/licenses/GPL-2.0.txt"
cp /usr/share/doc/fonts-pc/copyright "$site/licenses/fonts-pc-CC-BY-SA-4.0.txt"

stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
find "$site" -exec touch -h -d "@$stamp" {} +
zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$out" && find "$name" | LC_ALL=C sort | zip -q -X -D -@ "$zip_file")
log "built in $((SECONDS - started)) s: build-web/$name/ and build-web/$name.zip"

size() { stat -c %s "$1"; }
gzsize() { gzip -9 -c "$1" | wc -c; }
{
    echo "zip $(size "$zip_file") bytes"
    for program in qxeditor qxsetup; do
        echo "$program.js $(size "$site/$program.js") bytes, $(gzsize "$site/$program.js") gzipped"
    done
} | tee "$out/sizes.txt" | sed 's/^/    /' >&2

$test || exit 0

# --- The tests in Chromium and Firefox ------------------------------------------------------
# Installed once for each lock file, outside the build tree; npm checks every package
# against the lock file's checksums and runs none of their install scripts.
lock_id=$(sha256sum "$root/tools/web/package-lock.json" | cut -c1-16)
cache=${QX_WEB_TEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qxtools/web-test-$lock_id}
if [ ! -f "$cache/node_modules/puppeteer-core/package.json" ]; then
    log "puppeteer-core (tools/web/package-lock.json) into $cache"
    rm -rf "$cache"
    mkdir -p "$cache"
    cp "$root/tools/web/package.json" "$root/tools/web/package-lock.json" "$cache/"
    PUPPETEER_SKIP_DOWNLOAD=1 run "$logs/npm.log" npm ci --prefix "$cache" --ignore-scripts \
        --no-audit --no-fund
fi
native=${QX_NATIVE_BIN:-$root/build/bin}
if [ ! -x "$native/qxeditor" ] || [ ! -x "$native/qxsetup" ] || [ ! -x "$native/qxlevel" ]; then
    log "the Linux programs to compare with (build/bin)"
    run "$logs/native.log" cmake --preset default
    run "$logs/native.log" cmake --build --preset default -j "$jobs" --target qxeditor qxsetup qxlevel
fi
log "browser tests (tools/web/web-tests.js)"
NODE_PATH="$cache/node_modules" node "$root/tools/web/web-tests.js" \
    --site "$site" --native "$native" --chromium "${QX_CHROMIUM:-/usr/bin/chromium}" \
    --firefox "${QX_FIREFOX:-/usr/bin/firefox-esr}" --work "$out/test-work"
