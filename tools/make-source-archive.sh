#!/usr/bin/env bash
# Makes the source archive of the committed tree: OUTPUT_FOLDER/qxtools-VERSION-source.tar.gz,
# one folder qxtools-VERSION/ with every file of the commit (HEAD, or the commit given).
#
#   tools/make-source-archive.sh [OUTPUT_FOLDER] [COMMIT]     (default: build, HEAD)
#
# The archive holds what is committed, never the working tree's other files (build folders,
# uncommitted changes), and is the same bytes wherever it is made: git archive dates every
# file by the commit and names no owner, and gzip -n keeps out the name and the time. The
# version is the one the commit's CMakeLists.txt gives. Prints the archive's name last.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output=${1:-$root/build}
commit=${2:-HEAD}

die() { echo "make-source-archive: $*" >&2; exit 1; }

git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
    die "$root is not a git checkout: the archive is made from its commits"
git -C "$root" rev-parse --verify --quiet "$commit^{commit}" >/dev/null || die "no commit $commit"
version=$(git -C "$root" show "$commit:CMakeLists.txt" |
    awk '/^project\(qxtools/ { found = 1 } found && $1 == "VERSION" { print $2; exit }')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "no project version in $commit:CMakeLists.txt"
if [ "$commit" = HEAD ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "make-source-archive: the working tree has uncommitted changes; the archive holds" \
        "the commit only" >&2
fi

name=qxtools-$version-source.tar.gz
mkdir -p "$output"
temporary=$(mktemp "$output/.$name.XXXXXX")
trap 'rm -f "$temporary"' EXIT
git -C "$root" archive --format=tar --prefix="qxtools-$version/" "$commit" | gzip -n -9 >"$temporary"
chmod 0644 "$temporary"
mv "$temporary" "$output/$name"
trap - EXIT
echo "$name"
