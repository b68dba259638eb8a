#!/usr/bin/env bash
# Makes the README's pictures of both programs with the headless host, or checks them:
#   tools/make-readme-pictures.sh [--check] [BUILD_DIR]
# BUILD_DIR is any build folder with the programs (relative to the current folder or
# absolute); without one, the first of build, build-run and build-release of the source
# tree that has them. docs/qxeditor.png is the editing screen with a small level on it,
# docs/qxsetup.png the setup screen's menu; both exactly as the programs draw them. With
# --check nothing is written: the exit status is 1 when a picture in docs/ differs from
# what the build draws (compared pixel by pixel, with ImageMagick's compare).
set -euo pipefail
check=0
if [ "${1:-}" = --check ]; then
    check=1
    shift
fi
[ $# -le 1 ] || { echo "usage: $0 [--check] [BUILD_DIR]" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 1 ]; then
    build=$(cd "$1" 2>/dev/null && pwd) || { echo "$0: no build folder $1" >&2; exit 1; }
else
    build=
    for candidate in build build-run build-release; do
        if [ -x "$source_dir/$candidate/bin/qxeditor" ] && [ -x "$source_dir/$candidate/bin/qxsetup" ]; then
            build=$source_dir/$candidate
            break
        fi
    done
    [ -n "$build" ] || { echo "$0: no build folder with the programs: build them first" >&2; exit 1; }
fi
for program in qxeditor qxsetup; do
    [ -x "$build/bin/$program" ] || { echo "$0: no $build/bin/$program: build it first" >&2; exit 1; }
done
cd "$source_dir"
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
        "$build/bin/qxeditor" castle)

mkdir "$scratch/setup"
cp assets/setup.qx1 "$scratch/setup/"
printf '<Down><Shot setup><Esc>' > "$scratch/setup.keys"
(cd "$scratch/setup" &&
    QX_VIDEO=headless QX_KEYS="$scratch/setup.keys" QX_SHOTS="$scratch/shots" \
        "$build/bin/qxsetup")

if [ "$check" = 1 ]; then
    differ=0
    for picture in editor:qxeditor setup:qxsetup; do
        shot=${picture%%:*}
        name=${picture##*:}
        # Pixels, not bytes: another libpng may pack the same picture otherwise.
        pixels=$(compare -metric AE "$scratch/shots/$shot.png" "docs/$name.png" null: 2>&1) ||
            true
        if [ "$pixels" != 0 ]; then
            echo "docs/$name.png is not what $build draws ($pixels pixels differ):" \
                "run tools/make-readme-pictures.sh $build" >&2
            differ=1
        fi
    done
    [ "$differ" = 0 ] && echo "docs/qxeditor.png and docs/qxsetup.png are what the build draws"
    exit "$differ"
fi
mkdir -p docs
cp "$scratch/shots/editor.png" docs/qxeditor.png
cp "$scratch/shots/setup.png" docs/qxsetup.png
echo "docs/qxeditor.png and docs/qxsetup.png made"
