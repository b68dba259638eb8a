#!/usr/bin/env bash
# Checks what a desktop makes of installed files, as a desktop would use them:
#   tools/check-desktop.sh SHARE_FOLDER PROGRAM_FOLDER
# SHARE_FOLDER is the installed share/ (applications, mime, thumbnailers), PROGRAM_FOLDER
# holds qxlevel. The desktop entries pass desktop-file-validate; once update-mime-database has
# run on a copy of share/mime, level files have their own type by name and by content, and
# the editor's entry opens it; the thumbnailer's Exec line, run as a file manager runs it,
# writes a PNG picture no larger than the size asked for.
set -euo pipefail
share=$1
programs=$2
# shellcheck source=tools/counted-checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/counted-checks.sh" check-desktop
type=application/x-blorvik-zap-level

for entry in qxeditor qxeditor-open qxsetup; do
    file=$share/applications/$entry.desktop
    if [ ! -f "$file" ]; then
        fail "no $file"
        continue
    fi
    desktop-file-validate "$file" || fail "$file is not a valid desktop entry"
done
grep -qx 'Exec=qxeditor --choose' "$share/applications/qxeditor.desktop" || fail "qxeditor: Exec"
grep -qx 'Exec=qxsetup --choose' "$share/applications/qxsetup.desktop" || fail "qxsetup: Exec"
grep -qx 'Exec=qxeditor --open %f' "$share/applications/qxeditor-open.desktop" ||
    fail "qxeditor-open: Exec"

# The databases a desktop builds from the installed files, in a copy of share/.
mkdir -p "$scratch/share"
cp -r "$share/mime" "$share/applications" "$scratch/share/"
desktop_env=(env XDG_DATA_DIRS="$scratch/share" XDG_DATA_HOME="$scratch/home"
    XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/config" XDG_CURRENT_DESKTOP=)
"${desktop_env[@]}" update-mime-database "$scratch/share/mime"
"${desktop_env[@]}" update-desktop-database "$scratch/share/applications"
mkdir -p "$scratch/levels"
level=$'#1\r\n$1\r\n15\r\n10\r\nn\r\n'
for name in castle.qx CASTLE.QX 'Mein Level é.qx' named-by-its-content; do
    printf '%s' "$level" >"$scratch/levels/$name"
    got=$("${desktop_env[@]}" xdg-mime query filetype "$scratch/levels/$name" 2>/dev/null)
    [ "$got" = "$type" ] || fail "xdg-mime gives $name the type '$got', not $type"
done
printf 'plain text\n' >"$scratch/levels/notes.txt"
got=$("${desktop_env[@]}" xdg-mime query filetype "$scratch/levels/notes.txt" 2>/dev/null)
[ "$got" = text/plain ] || fail "xdg-mime gives a text file the type '$got'"
got=$("${desktop_env[@]}" xdg-mime query default "$type" 2>/dev/null)
[ "$got" = qxeditor-open.desktop ] || fail "the level type opens with '$got'"

# The thumbnailer as a file manager runs it: Exec split into words, %s the size, %i the
# level's path, %o the picture to write; no shell in between.
thumbnailer=$share/thumbnailers/qxlevel.thumbnailer
if [ ! -f "$thumbnailer" ]; then
    fail "no $thumbnailer"
else
    grep -qx "MimeType=$type;" "$thumbnailer" || fail "the thumbnailer is not for $type"
    exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
    read -r -a exec_words <<<"$exec_line"
    for size in 128 256 512 1024 50; do
        for name in castle.qx 'Mein Level é.qx'; do
            out="$scratch/thumbnail $size.png"
            rm -f "$out"
            words=()
            for word in "${exec_words[@]}"; do
                case "$word" in
                    %s) words+=("$size") ;;
                    %i) words+=("$scratch/levels/$name") ;;
                    %o) words+=("$out") ;;
                    *) words+=("$word") ;;
                esac
            done
            if ! (cd / && PATH="$programs:$PATH" "${words[@]}") >"$scratch/thumb.log" 2>&1; then
                fail "the thumbnailer failed on $name at $size: $(cat "$scratch/thumb.log")"
                continue
            fi
            read -r width height < <(identify -format '%w %h\n' "png:$out" 2>/dev/null) ||
                { fail "the thumbnailer wrote no PNG for $name at $size"; continue; }
            if [ "$width" -gt "$size" ] || [ "$height" -gt "$size" ] ||
                { [ "$width" -ne "$size" ] && [ "$height" -ne "$size" ]; }; then
                fail "the thumbnail of $name at $size is ${width}x$height"
            fi
        done
    done
fi

# The thumbnails as Tumbler and the other file managers' callers read them.
"$(dirname "${BASH_SOURCE[0]}")/check-thumbnails.sh" "$share" "$programs" ||
    fail "thumbnails as file managers make them"

end_checks "$share" "entries, level type and thumbnails work from $share"
