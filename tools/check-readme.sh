#!/usr/bin/env bash
# Runs the commands of the README and of every guide as a reader would, in a scratch copy of
# the source tree, and checks that the paths they name and the files they link to exist:
#   tools/check-readme.sh [GUIDE...]
# The guides are the Markdown files of the tree (README.md, HACKING.md, docs/*.md,
# bench/README.md, ...; the tests' and fuzz targets' data aside); by default every one,
# README.md first and the others in the order of their paths.
#
# Every fenced block (```) of a guide carries a mark on the line before it (blank lines
# between are allowed); an unmarked block fails the check, so that a new block is either
# run or skipped on purpose:
#   <!-- readme-check: run -->                 the block is run as written
#   <!-- readme-check: skip: REASON -->        the block is not run; REASON says why
#                                              (a synopsis, a file's contents, a
#                                              folder of the reader's own, ...)
# A marked block runs in a new `bash -eu -o pipefail` at the top of the scratch copy, after
# every block above it (and every block of the guides before it) has run, so it may use
# what they made (build-run/, work/, ...) but not their `cd` or variables. While it runs:
#   - the programs run headless (QX_VIDEO=headless); a program a block starts without
#     its own QX_KEYS gets the keys <Esc><Esc>, which leave qxsetup and the editor;
#   - HOME is an empty scratch folder; `nproc` says QX_JOBS (the jobs ./test.sh uses);
#   - `sudo COMMAND` runs COMMAND as the user, installing into a scratch root: `cmake
#     --install` through DESTDIR, `apt install ./FILE.deb` by unpacking the package;
#     the programs installed there are on PATH;
#   - ./test.sh is the run in progress, so the copy's ./test.sh does nothing, and the
#     build folder it makes (build/) is the source tree's own, linked in;
#   - the builds a block makes take the objects build/ compiled the same way from the same
#     files (tools/reuse-build-objects.sh), so only what differs is compiled again
#     (QX_README_REUSE=0: everything).
# The README has under 300 lines, and no section over 80. Then every inline code span that
# names a path of the tree (`build-run/bin/qxsetup`, `./run.sh`, `docs/man/qxlevel.1`,
# `dos/os/os_save.h`) must exist in the copy, and every one that names an installed file
# (`bin/qxlevel`, `share/qxtools/`) or a manual page (`qxlevel(1)`) must exist in the
# install; every installed program and manual page must be named in the README. Spans with
# placeholders (NAME, VERSION, DIR, *, [...]) are passed over. Every relative link
# ([text](docs/guide.md), ![picture](docs/qxeditor.png)) must lead to a file or folder of
# the tree, beside the guide that links, and a link with #HEADING to a heading of that file
# (GitHub's anchors: lower case, spaces as -, punctuation dropped).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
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

# The guides, README.md first: those named, or every Markdown file of the copy.
if [ $# -gt 0 ]; then
    guides=("$@")
else
    guides=(README.md)
    while IFS= read -r guide; do
        [ "$guide" = README.md ] || guides+=("$guide")
    done < <(cd "$copy" && find . -name '*.md' -not -path './tests/*' -not -path './fuzz/*' \
        -not -path '*/node_modules/*' | sed 's|^\./||' |
        LC_ALL=C sort)
fi
for guide in "${guides[@]}"; do
    [ -f "$source_dir/$guide" ] || { echo "check-readme: no $guide in $source_dir" >&2; exit 2; }
done

# The README stays a short start for the people who use the tools: under 300 lines, no
# section (## or deeper, to the next ##) over 80; the detail goes in the guides.
awk -v file=README.md '
    /^```/ { inside = !inside }
    !inside && /^## / { if (title != "" && NR - start > 80) long = long "\n  " title " (" NR - start " lines)"
                        title = $0; start = NR }
    END {
        if (title != "" && NR + 1 - start > 80) long = long "\n  " title " (" NR + 1 - start " lines)"
        if (NR >= 300) { printf "check-readme: %s has %d lines, 300 at most\n", file, NR > "/dev/stderr"; bad = 1 }
        if (long != "") { printf "check-readme: %s sections over 80 lines:%s\n", file, long > "/dev/stderr"; bad = 1 }
        if (bad) print "check-readme: move the detail to a guide in docs/" > "/dev/stderr"
        exit bad
    }' "$copy/README.md" || exit 1

# Each guide's fenced blocks with their marks: "LINE MARK" lines in blocks-N, the block's
# text in block-N-LINE.sh, for the guide numbered N.
status=0
for index in "${!guides[@]}"; do
    guide=${guides[$index]}
    awk -v out="$scratch/block-$index" -v list="$scratch/blocks-$index" '
        function fail(message) { printf "%s:%d: %s\n", FILENAME, NR, message > "/dev/stderr"; bad = 1 }
        BEGIN { printf "" > list }
        !inside && /^```/ {
            inside = 1; start = NR
            if (mark == "") fail("a fenced block without a readme-check mark (see tools/check-readme.sh)")
            printf "%d %s\n", NR, mark > list
            file = out "-" NR ".sh"; printf "" > file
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
    ' "$copy/$guide" || status=1
done
[ "$status" = 0 ] || exit 1

# The builds the blocks make take each object that the release build of the source tree
# (build/) compiled the same way from the same files, rather than compiling it again
# (tools/reuse-build-objects.sh); what it does compile goes through the compiler launcher
# already set (./test.sh's compiler cache). QX_README_REUSE=0 compiles everything.
reuse=()
if [ "${QX_README_REUSE:-1}" != 0 ] && [ -f "$source_dir/build/CMakeCache.txt" ] &&
    grep -qx 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$source_dir/build/CMakeCache.txt"; then
    reuse=(CMAKE_C_COMPILER_LAUNCHER="$source_dir/tools/reuse-build-objects.sh"
        CMAKE_CXX_COMPILER_LAUNCHER="$source_dir/tools/reuse-build-objects.sh"
        QX_REUSE_BUILD="$source_dir/build" QX_REUSE_SOURCE="$source_dir" QX_REUSE_TREE="$copy"
        QX_REUSE_LOG="$scratch/reused.log" QX_REUSE_NEXT="${CMAKE_CXX_COMPILER_LAUNCHER:-}")
fi

for index in "${!guides[@]}"; do
    guide=${guides[$index]}
    while read -r line mark; do
        [ "$mark" = run ] || continue
        block=$scratch/block-$index-$line.sh
        printf -- '-- %s:%s: %s' "$guide" "$line" "$(head -n 1 "$block")"
        log=$scratch/block-$index-$line.log
        block_started=$SECONDS
        if ! (cd "$copy" && env HOME="$scratch/home" QX_VIDEO=headless QX_KEYS="$scratch/quit.keys" \
            QX_README_ROOT="$root" "${reuse[@]}" \
            PATH="$scratch/shims:$prefix/bin:$root/usr/games:$root/usr/bin:$PATH" \
            bash -eu -o pipefail "$block") > "$log" 2>&1 < /dev/null; then
            echo
            tail -n 40 "$log" >&2
            echo "check-readme: the block at $guide:$line fails (its output's end above)" >&2
            exit 1
        fi
        echo "  ($((SECONDS - block_started)) s)"
    done < "$scratch/blocks-$index"
done

# A guide's text outside its fenced blocks, and the inline code spans in it (one a line,
# each once).
prose() { awk '/^```/ { inside = !inside; next } !inside' "$1"; }
code_spans() { prose "$1" | grep -o '`[^`]*`' | tr -d '`' | sort -u; }

# The headings of a guide as GitHub anchors them, one a line (a repeated one as NAME-1, ...).
anchors() {
    awk '/^```/ { inside = !inside; next }
        !inside && /^#+ / {
            text = $0; sub(/^#+ +/, "", text); text = tolower(text)
            gsub(/[^a-z0-9 _-]/, "", text); gsub(/ /, "-", text)
            if (seen[text]++) print text "-" (seen[text] - 1); else print text
        }' "$1"
}

missing=0
# The folders at the top of the tree: a span beginning with one names a path of the tree.
top_folders=$(cd "$copy" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||')
for guide in "${guides[@]}"; do
    # The paths a guide names, from its inline code spans outside the fenced blocks.
    code_spans "$copy/$guide" > "$scratch/spans" || true
    while IFS= read -r span; do
        word=${span%% *}
        case "$word" in
            *NAME* | *VERSION* | *NNN* | *DIR* | *FILE* | *'*'* | *'['* | *'{'* | *…* | *...* | \
                *'$'* | *'~'*)
                continue ;;
        esac
        target=
        # ./NAME names a file at the top of the tree (`./run.sh`).
        case "$word" in ./*) word=${word#./}; target=$copy/$word ;; esac
        case "$word" in
            # A build folder's paths, when the commands made that folder (others are made
            # by the stages of ./test.sh, or by blocks that are not run).
            build*/* | work/*)
                target=
                if [ -e "$copy/${word%%/*}" ]; then target=$copy/$word; fi
                ;;
            # The install's, in the guides of the programs (others name other prefixes).
            bin/* | share/*)
                case "$guide" in README.md | HACKING.md | docs/*) target=$prefix/$word ;; esac
                ;;
            */*)
                if printf '%s\n' "$top_folders" | grep -qxF -- "${word%%/*}"; then
                    target=$copy/$word
                fi
                ;;
            *'('[1-9]')')
                page=${word%'('*}
                section=${word##*'('}
                section=${section%')'}
                target=$prefix/share/man/man$section/$page.$section.gz
                ;;
        esac
        if [ -n "$target" ] && [ ! -e "$target" ]; then
            echo "check-readme: $guide names \`$span\`, which is not there after the commands" >&2
            missing=1
        fi
    done < "$scratch/spans"

    # Its relative links, outside fenced blocks and code spans: to a file of the tree, and
    # with #HEADING to one of that file's headings.
    dir=$(dirname "$guide")
    while IFS= read -r link; do
        case "$link" in http://* | https://* | mailto:*) continue ;; esac
        path=${link%%#*}
        anchor=
        [ "$path" = "$link" ] || anchor=${link#*#}
        if [ -z "$path" ]; then
            file=$copy/$guide
        else
            file=$copy/$dir/$path
        fi
        if [ ! -e "$file" ]; then
            echo "check-readme: $guide links to $link, which is not in the tree" >&2
            missing=1
        elif [ -n "$anchor" ] && { [ ! -f "$file" ] || ! anchors "$file" | grep -qxF -- "$anchor"; }; then
            echo "check-readme: $guide links to $link, a heading its file does not have" >&2
            missing=1
        fi
    done < <(prose "$copy/$guide" | sed 's/`[^`]*`//g' | grep -o '\](\([^)]*\))' |
        sed 's/^](\(.*\))$/\1/' || true)
done

# And everything the install puts in bin/ and the manual pages is named in the README.
code_spans "$copy/README.md" > "$scratch/readme-spans"
named() { grep -qxF -- "$1" "$scratch/readme-spans"; }
if [ -d "$prefix/bin" ]; then
    for program in "$prefix"/bin/*; do
        named "bin/$(basename "$program")" ||
            { echo "check-readme: README.md does not name bin/$(basename "$program")" >&2; missing=1; }
    done
    for page in "$prefix"/share/man/man*/*.gz; do
        name=$(basename "$page" .gz)
        named "${name%.*}(${name##*.})" ||
            { echo "check-readme: README.md does not name ${name%.*}(${name##*.})" >&2; missing=1; }
    done
else
    echo "check-readme: no block of the guides installed into the prefix /usr/local" >&2
    missing=1
fi
[ "$missing" = 0 ] || exit 1
if [ -s "$scratch/reused.log" ]; then
    echo "check-readme: $(grep -c '^reused' "$scratch/reused.log") of" \
        "$(grep -c . "$scratch/reused.log") objects the blocks compiled were taken from build/"
fi
echo "check-readme: the commands of ${#guides[@]} guides work as written, and the paths they name" \
    "and the files they link to are there"
