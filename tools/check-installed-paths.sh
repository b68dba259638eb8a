#!/usr/bin/env bash
# Checks what the guides say of the Debian package against the package itself:
#   tools/check-installed-paths.sh PACKAGE.deb [GUIDE...]   (default guide: README.md)
# - every inline code span of a guide that names an absolute path of the package's own
#   (`/usr/...` or `/etc/...` with qx in it: /usr/games/qxeditor, /usr/share/doc/qxtools/)
#   is in the package: a file, or with a trailing / a folder (spans with placeholders,
#   NAME, VERSION, ARCH, *, [...], are passed over; other programs' paths too);
# - the window host's module is named where the package puts it (the multiarch library
#   folder, /usr/lib/TRIPLET/qxtools/hosts/), if a guide names the module at all;
# - the menu entries' names (Name= of the package's desktop entries) are in the guides as
#   they are: a person looks for them in the menu.
# The paths a guide names relative to an install prefix (bin/qxlevel, share/qxtools/) are
# tools/check-readme.sh's, against `cmake --install`.
set -euo pipefail
deb=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
guides=("$@")
[ ${#guides[@]} -gt 0 ] || guides=("$root/README.md")
# shellcheck source=tools/counted-checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/counted-checks.sh" check-installed-paths

[ -f "$deb" ] || { echo "check-installed-paths: no package $deb" >&2; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
(cd "$scratch/root" && find . -mindepth 1 | sed 's|^\.||') | sort >"$scratch/contents"

# The inline code spans of a guide, outside fenced blocks, one a line.
code_spans() {
    awk '/^[[:space:]]*```/ { fenced = !fenced; next }
         !fenced { line = $0
                   while (match(line, /`[^`]+`/)) {
                       print substr(line, RSTART + 1, RLENGTH - 2)
                       line = substr(line, RSTART + RLENGTH)
                   } }' "$1"
}

for guide in "${guides[@]}"; do
    [ -f "$guide" ] || { fail "no guide $guide"; continue; }
    name=${guide#"$root"/}
    while IFS= read -r span; do
        case $span in
            /usr/* | /etc/*) ;;
            *) continue ;;
        esac
        path=${span%% *}
        case $path in
            *NAME* | *VERSION* | *ARCH* | *TRIPLET* | *'*'* | *'['*) continue ;;
            *qx*) ;;
            *) continue ;;
        esac
        if [[ $path == */ ]]; then
            [ -d "$scratch/root$path" ] || fail "$name names the folder $path, which the package has not"
        else
            grep -qxF "$path" "$scratch/contents" ||
                fail "$name names $path, which the package has not"
        fi
    done < <(code_spans "$guide")
done

module=$(grep -E '/qxtools/hosts/qxtools-window\.so$' "$scratch/contents" | head -n 1 || true)
[ -n "$module" ] || fail "the package has no window host module"
if [ -n "$module" ] && grep -q 'qxtools-window\.so' "${guides[@]}"; then
    grep -qF "$(dirname "$module")" "${guides[@]}" ||
        fail "the guides name the window host, but not where the package puts it ($module)"
fi

for entry in "$scratch"/root/usr/share/applications/*.desktop; do
    [ -f "$entry" ] || continue
    grep -q '^NoDisplay=true' "$entry" && continue
    menu_name=$(sed -n 's/^Name=//p' "$entry" | head -n 1)
    grep -qF "$menu_name" "${guides[@]}" ||
        fail "the menu entry \"$menu_name\" ($(basename "$entry")) is named in no guide"
done

end_checks "$deb" "the guides' installed paths and menu names are the package's"
