#!/usr/bin/env bash
# Runs the README's commands as a reader would, in a scratch copy of the source tree, and
# checks that the paths it names exist afterwards:
#   tools/check-readme.sh [README]            (default: README.md)
#
# Every fenced block (```) of the README carries a mark on the line before it (blank
# lines between are allowed); an unmarked block fails the check, so that a new block is
# either run or skipped on purpose:
#   <!-- readme-check: run -->                 the block is run as written
#   <!-- readme-check: skip: REASON -->        the block is not run; REASON says why
#                                              (a synopsis, a file's contents, a
#                                              folder of the reader's own, ...)
# A marked block runs in a new `bash -eu -o pipefail` at the top of the scratch copy, after
# every block above it has run, so it may use what they made (build-run/, work/, ...) but
# not their `cd` or variables. While it runs:
#   - the programs run headless (QX_VIDEO=headless); a program a block starts without
#     its own QX_KEYS gets the keys <Esc><Esc>, which leave qxsetup and the editor;
#   - HOME is an empty scratch folder; `nproc` says QX_JOBS (the jobs ./test.sh uses);
#   - `sudo COMMAND` runs COMMAND as the user, installing into a scratch root: `cmake
#     --install` through DESTDIR, `apt install ./FILE.deb` by unpacking the package;
#     the programs installed there are on PATH;
#   - ./test.sh is the run in progress, so the copy's ./test.sh does nothing, and the
#     build folder it makes (build/) is the source tree's own, linked in.
# Then every inline code span that names a path of the tree (`build-run/bin/qxsetup`,
# `./run.sh`, `docs/man/qxlevel.1`) must exist in the copy, and every one that names an
# installed file (`bin/qxlevel`, `share/qxtools/`) or a manual page (`qxlevel(1)`) must
# exist in the install; and every installed program and manual page must be named.
# Spans with placeholders (NAME, VERSION, DIR, *, [...]) are passed over.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
readme_name=${1:-README.md}
readme=$source_dir/$readme_name
[ -f "$readme" ] || { echo "check-readme: no $readme" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/tree
root=$scratch/root  # what `sudo` installs
prefix=$root/usr/local
mkdir -p "$copy" "$root" "$scratch/home" "$scratch/shims"

# The tree as a clone of it would hold it (with the changes not committed yet), or, outside
# a git checkout, everything but the build and work folders.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$copy"
else
    (cd "$source_dir" && tar --exclude='./build' --exclude='./build-*' --exclude='./work' \
        -cf - .) | tar -xf - -C "$copy"
fi
printf '#!/bin/sh\n# The README check runs inside ./test.sh: this copy does not run it again.\n' \
    > "$copy/test.sh"
[ -d "$source_dir/build" ] && ln -s "$source_dir/build" "$copy/build"

printf '<Esc><Esc>' > "$scratch/quit.keys"
cat > "$scratch/shims/nproc" <<EOF
#!/bin/sh
echo ${QX_JOBS:-$(nproc)}
EOF
cat > "$scratch/shims/sudo" <<'EOF'
#!/usr/bin/env bash
# What the README does as root, into the check's scratch root instead.
set -euo pipefail
if [ "${1:-}" = apt ] || [ "${1:-}" = apt-get ]; then
    [ "${2:-}" = install ] || { echo "sudo (README check): only apt install" >&2; exit 1; }
    shift 2
    for package in "$@"; do
        case "$package" in
            -*) ;;
            *.deb) dpkg-deb --info "$package" >/dev/null && dpkg-deb -x "$package" "$QX_README_ROOT" ;;
            *) echo "sudo (README check): apt install of $package, not a package file" >&2
               exit 1 ;;
        esac
    done
    exit 0
fi
exec env DESTDIR="$QX_README_ROOT" "$@"
EOF
chmod +x "$scratch/shims/"*

# The README's fenced blocks with their marks: "LINE MARK" lines, the block's text in
# block-LINE.sh.
awk -v out="$scratch" '
    function fail(message) { printf "%s:%d: %s\n", FILENAME, NR, message > "/dev/stderr"; bad = 1 }
    !inside && /^```/ {
        inside = 1; start = NR
        if (mark == "") fail("a fenced block without a readme-check mark (see tools/check-readme.sh)")
        printf "%d %s\n", NR, mark > (out "/blocks")
        file = out "/block-" NR ".sh"; printf "" > file
        mark = ""; next
    }
    inside && /^```/ { inside = 0; close(file); next }
    inside { print > file; next }
    /^<!-- readme-check: run -->$/ { mark = "run"; next }
    /^<!-- readme-check: skip: .+ -->$/ { mark = "skip"; next }
    /^<!-- readme-check/ { fail("a readme-check mark of neither form: " $0); next }
    /^[ \t]*$/ { next }
    { mark = "" }
    END { if (inside) fail("a fenced block that does not end"); exit bad }
' "$readme"

status=0
while read -r line mark; do
    [ "$mark" = run ] || continue
    echo "-- $readme_name:$line: $(head -n 1 "$scratch/block-$line.sh")"
    log=$scratch/block-$line.log
    if ! (cd "$copy" && env HOME="$scratch/home" QX_VIDEO=headless QX_KEYS="$scratch/quit.keys" \
        QX_README_ROOT="$root" \
        PATH="$scratch/shims:$prefix/bin:$root/usr/games:$root/usr/bin:$PATH" \
        bash -eu -o pipefail "$scratch/block-$line.sh") > "$log" 2>&1 < /dev/null; then
        tail -n 40 "$log" >&2
        echo "check-readme: the block at $readme_name:$line fails (its output's end above)" >&2
        status=1
        break
    fi
done < "$scratch/blocks"
[ "$status" = 0 ] || exit 1

# The paths the README names, from its inline code spans outside the fenced blocks.
awk '/^```/ { inside = !inside; next } !inside' "$readme" |
    grep -o '`[^`]*`' | tr -d '`' | sort -u > "$scratch/spans"
missing=0
named() { grep -qxF -- "$1" "$scratch/spans"; }
while IFS= read -r span; do
    word=${span%% *}
    case "$word" in
        *NAME* | *VERSION* | *NNN* | *DIR* | *FILE* | *'*'* | *'['* | *…* | *'$'* | *'~'*)
            continue ;;
    esac
    target=
    case "$word" in
        ./*.sh | ./build*/* | ./tools/* | ./docs/*) target=$copy/${word#./} ;;
        build*/* | docs/* | tools/* | bench/* | assets/* | cmake/* | tests/* | work/*)
            target=$copy/$word ;;
        bin/* | share/*) target=$prefix/$word ;;
        *'('[1-9]')')
            page=${word%'('*}
            section=${word##*'('}
            section=${section%')'}
            target=$prefix/share/man/man$section/$page.$section.gz
            ;;
    esac
    if [ -n "$target" ] && [ ! -e "$target" ]; then
        echo "check-readme: $readme_name names \`$span\`, which is not there after its commands" >&2
        missing=1
    fi
done < "$scratch/spans"
# And everything the install puts in bin/ and the manual pages is named.
if [ -d "$prefix/bin" ]; then
    for program in "$prefix"/bin/*; do
        named "bin/$(basename "$program")" ||
            { echo "check-readme: $readme_name does not name bin/$(basename "$program")" >&2; missing=1; }
    done
    for page in "$prefix"/share/man/man*/*.gz; do
        name=$(basename "$page" .gz)
        named "${name%.*}(${name##*.})" ||
            { echo "check-readme: $readme_name does not name ${name%.*}(${name##*.})" >&2; missing=1; }
    done
else
    echo "check-readme: no block of $readme_name installed into the prefix /usr/local" >&2
    missing=1
fi
[ "$missing" = 0 ] || exit 1
echo "check-readme: the commands of $readme_name work as written and the paths it names are there"
