#!/usr/bin/env bash
# Fails when an #include points against the layers: each folder may include only the folders
# below it, so that the PC, DOS and the tools' logic never depend on how they are shown.
#   pc/        nothing of the project
#   dos/       pc/
#   graphics/  pc/ dos/
#   editor/    pc/ dos/ graphics/          setup/  pc/ dos/ graphics/
#   chooser/   pc/ dos/ graphics/ editor/ setup/ (it lists levels and writes the sample setup)
#   hosts/     pc/ dos/
#   tools/     pc/ graphics/ (the generators share the code page table and picture formats)
#   programs/, tests/, bench/, fuzz/: anything
# It also fails on an include of a project file that does not exist, and holds the
# operating system's seam to its folders:
#   - operating-system and window-system headers only in the hosts, in the system folders of
#     dos/os/, and in the entry points, tests, benchmarks, fuzz targets and tools;
#   - a system's own files lie in a folder named by it (posix/, win32/, web/) beneath the
#     system-neutral interface they implement (dos/os/ holds the interface, dos/os/posix/,
#     dos/os/win32/ and dos/os/posix/web/ each system's files; the hosts' system pieces lie
#     in posix/ and win32/ beneath their hosts); a file in a system folder includes only
#     neutral files and those of its own systems (posix/web/ is the browser on emscripten's
#     POSIX, so it may include posix/; posix/ never includes posix/web/), and no file outside
#     a system folder includes one, but the tests of a system's own pieces.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed_for() {
    case "$1" in
        pc) echo "pc" ;;
        dos) echo "pc dos" ;;
        graphics) echo "pc dos graphics" ;;
        editor) echo "pc dos graphics editor" ;;
        setup) echo "pc dos graphics setup" ;;
        chooser) echo "pc dos graphics editor setup chooser" ;;
        hosts) echo "pc dos hosts" ;;
        tools) echo "pc graphics tools" ;;
        *) echo "*" ;;
    esac
}

# Only these may talk to the operating system or the window system directly.
may_use_os() {
    case "$1" in
        hosts/* | dos/os/posix/* | dos/os/win32/* | programs/* | tests/* | bench/* | fuzz/* | tools/*) return 0 ;;
        *) return 1 ;;
    esac
}
os_headers='^(unistd|fcntl|termios|signal|poll|dirent|pwd|windows|io|direct)\.h$|^sys/|^SDL|^csignal$'

# The systems a path belongs to: the names of its system folders, in order, one word each.
systems_of() {
    local dir=${1%/*} word systems=""
    [ "$dir" = "$1" ] && return 0
    for word in ${dir//\// }; do
        case "$word" in posix | win32 | web) systems+=" $word" ;; esac
    done
    echo "${systems# }"
}

# Whether a file of the systems $1 may include one of the systems $2: those must be its own.
systems_allow() {
    local word
    for word in $2; do
        [[ " $1 " == *" $word "* ]] || return 1
    done
    return 0
}

list_files() {
    if git rev-parse --git-dir >/dev/null 2>&1; then
        git ls-files -co --exclude-standard '*.cpp' '*.h'
    else
        find . -path ./build -prune -o -path './build-*' -prune -o -path ./work -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||'
    fi
}

problems=0
while IFS= read -r file; do
    room=${file%%/*}
    allowed=$(allowed_for "$room")
    own_systems=$(systems_of "$file")
    while IFS= read -r line; do
        number=${line%%:*}
        text=${line#*:}
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            target=${BASH_REMATCH[1]}
            target_room=${target%%/*}
            if [ ! -e "$target" ]; then
                echo "$file:$number: includes \"$target\", which does not exist" >&2
                problems=$((problems + 1))
            elif [ "$allowed" != "*" ] && [[ " $allowed " != *" $target_room "* ]]; then
                echo "$file:$number: $room/ may not include \"$target\" (allowed: $allowed)" >&2
                problems=$((problems + 1))
            elif [ "$room" != tests ] && ! systems_allow "$own_systems" "$(systems_of "$target")"; then
                if [ -n "$own_systems" ]; then
                    echo "$file:$number: includes \"$target\", a file of another system's folder" >&2
                else
                    echo "$file:$number: includes \"$target\": only its system's own files may" >&2
                fi
                problems=$((problems + 1))
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            header=${BASH_REMATCH[1]}
            if [[ $header =~ $os_headers ]] && ! may_use_os "$file"; then
                echo "$file:$number: <$header> belongs in the hosts or the operating-system seam" >&2
                problems=$((problems + 1))
            fi
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(list_files)

if [ "$problems" -gt 0 ]; then
    echo "includes: $problems against the layers" >&2
    exit 1
fi
echo "includes: every arrow points down"
