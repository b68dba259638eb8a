#!/usr/bin/env bash
# Makes the README's pictures of both programs with the headless host:
#   tools/make-readme-pictures.sh [BUILD_DIR]     (default: build)
# docs/qxeditor.png is the editing screen with a small level on it, docs/qxsetup.png the
# setup screen's menu; both exactly as the programs draw them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for program in qxeditor qxsetup; do
    [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build it first" >&2; exit 1; }
done
root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A level: a wall of set A across the top, set B down the left, crosses of set C, and both
# players' start positions.
{
    printf '<Enter>'
    printf '<Down*2><Right*3>1'
    for colour in 1 2 3 4 5 6 7 1 2 3 4 5 6 7 1 2 3 4 5 6 7 1; do
        printf '%s<Space><Right>' "$colour"
    done
    printf 'b5<Down*2><Left*22>'
    for step in 1 2 3 4 5 6 7 8 9 10 11; do printf '<Space><Down>'; done
    printf 'c3<Up*6><Right*8><Space><Right*3><Space><Right*3>c6<Space><Right*3><Space>'
    printf '!<Up*20><Left*40><Space>e"<Right*60><Space>w<Shot editor>Q'
} > "$scratch/editor.keys"
mkdir "$scratch/editor"
(cd "$scratch/editor" &&
    QX_VIDEO=headless QX_KEYS="$scratch/editor.keys" QX_SHOTS="$scratch/shots" \
        "$root/$build/bin/qxeditor" castle)

mkdir "$scratch/setup"
cp assets/setup.qx1 "$scratch/setup/"
printf '<Down><Shot setup><Esc>' > "$scratch/setup.keys"
(cd "$scratch/setup" &&
    QX_VIDEO=headless QX_KEYS="$scratch/setup.keys" QX_SHOTS="$scratch/shots" \
        "$root/$build/bin/qxsetup")

mkdir -p docs
cp "$scratch/shots/editor.png" docs/qxeditor.png
cp "$scratch/shots/setup.png" docs/qxsetup.png
echo "docs/qxeditor.png and docs/qxsetup.png made"
