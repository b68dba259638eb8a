#!/usr/bin/env bash
# A compiler launcher (CMAKE_CXX_COMPILER_LAUNCHER, CMAKE_C_COMPILER_LAUNCHER) that takes an
# object file from a finished build of the same sources instead of compiling it again:
#   QX_REUSE_BUILD=DIR QX_REUSE_SOURCE=DIR QX_REUSE_TREE=DIR reuse-build-objects.sh CC ARGS...
# QX_REUSE_BUILD is the finished build folder (CMake's Unix Makefiles) of the source tree
# QX_REUSE_SOURCE; QX_REUSE_TREE is the tree being built now, a copy of that source tree.
# An object is taken only when the build being made compiles it exactly as the finished one
# did but for the two folders (the same compiler, definitions, include folders and flags,
# -Werror aside, which changes no object), and the finished object is newer than the
# compiler and than every file its dependency file lists, each of the tree's files being in
# the copy too and each generated one the same in both builds. The project's builds map both
# folders to fixed names (-ffile-prefix-map), so such an object is the one the compiler would
# write; anything else is compiled as asked. With QX_REUSE_LOG=FILE each object is listed
# there as "reused OBJECT" or "compiled OBJECT".
set -uo pipefail

note() { [ -z "${QX_REUSE_LOG:-}" ] || echo "$1 ${object:-?}" >> "$QX_REUSE_LOG"; }
# What compiles when no object is taken: the compiler, through QX_REUSE_NEXT (a compiler
# cache, say) when it is set.
compile() {
    note compiled
    if [ -n "${QX_REUSE_NEXT:-}" ]; then exec "$QX_REUSE_NEXT" "$@"; fi
    exec "$@"
}

from=${QX_REUSE_BUILD:-}
source=${QX_REUSE_SOURCE:-}
tree=${QX_REUSE_TREE:-}
[ -n "$from" ] && [ -n "$source" ] && [ -n "$tree" ] && [ -d "$from" ] || compile "$@"

# The object, its dependency file and the folder of the build being made (from the mapping
# of the build folder that the project's flags carry).
object='' depfile='' build=''
previous=''
for arg in "$@"; do
    case "$previous" in
        -o) object=$arg ;;
        -MF) depfile=$arg ;;
    esac
    case "$arg" in
        -ffile-prefix-map=*=/qxtools-build) build=${arg#-ffile-prefix-map=}; build=${build%=/qxtools-build} ;;
    esac
    previous=$arg
done
[ -n "$object" ] && [ -n "$depfile" ] && [ -n "$build" ] || compile "$@"
case "$object" in /*) ;; *) object=$PWD/$object ;; esac
case "$depfile" in /*) ;; *) depfile=$PWD/$depfile ;; esac
case "$object" in "$build"/*.dir/*) ;; *) compile "$@" ;; esac
relative_object=${object#"$build"/}
relative_depfile=${depfile#"$build"/}
target_dir=${relative_object%%.dir/*}.dir

# The same compile in both builds, once each build's folders are given the same names (and
# the compile line starts at the compiler: the folder it runs in and any launcher before
# the compiler, this one or a compiler cache, are no part of the compile).
normalised() {  # FILE BUILD SOURCE [LINE-PATTERN]
    local text
    if [ -n "${4:-}" ]; then
        text=$(grep -F -- "$4" "$1") || return 1
        text=" ${text#*" $compiler_word "}"
    else
        text=$(<"$1") || return 1
    fi
    text=${text//"$2"/@BUILD@}
    text=${text//"$3"/@SOURCE@}
    text=${text//" -Werror"/}
    printf '%s\n' "$text"
}
compiler_word=$1
# The compile line names the object from the folder of its CMakeLists.txt.
case "$target_dir" in
    CMakeFiles/*) list_dir=$build ;;
    *) list_dir=$build/${target_dir%%/CMakeFiles/*} ;;
esac
for file in flags.make build.make; do
    pattern=
    [ "$file" = build.make ] && pattern="-o ${object#"$list_dir"/} -c "
    [ -f "$build/$target_dir/$file" ] && [ -f "$from/$target_dir/$file" ] || compile "$@"
    now=$(normalised "$build/$target_dir/$file" "$build" "$tree" "$pattern") || compile "$@"
    before=$(normalised "$from/$target_dir/$file" "$from" "$source" "$pattern") || compile "$@"
    [ "$now" = "$before" ] || compile "$@"
done

# The finished object is up to date with every file it was made from.
old_object=$from/$relative_object
old_depfile=$from/$relative_depfile
[ -f "$old_object" ] && [ -f "$old_depfile" ] || compile "$@"
# and with the compiler (an upgrade since then compiles again).
compiler=$(command -v "$1") && compiler=$(readlink -f "$compiler") || compile "$@"
[ ! "$compiler" -nt "$old_object" ] || compile "$@"
deps=$(sed -e '1s/^[^:]*://' -e 's/\\$//' "$old_depfile") || compile "$@"
case "$deps" in *'\ '* | *'$'*) compile "$@" ;; esac
# A dependency file names files from the folder the compiler ran in, relative to it when a
# compiler cache made the paths relative: such a name is taken from that folder of the
# finished build, with its . and .. resolved.
old_compile_dir=$from${list_dir#"$build"}
absolute() {  # sets dep
    local path=$1 part out=()
    case "$path" in /*) ;; *) path=$old_compile_dir/$path ;; esac
    local IFS=/
    for part in $path; do
        case "$part" in
            '' | .) ;;
            ..) [ ${#out[@]} -eq 0 ] || unset 'out[-1]' ;;
            *) out+=("$part") ;;
        esac
    done
    dep="/${out[*]}"
}
set -f  # the list is split on blanks, never expanded as patterns
for dep in $deps; do
    case "$dep" in */.* | [!/]*) absolute "$dep" ;; esac
    [ -e "$dep" ] && [ ! "$dep" -nt "$old_object" ] || compile "$@"
    case "$dep" in
        "$from"/*)
            cmp -s "$dep" "$build/${dep#"$from"/}" || compile "$@" ;;
        "$source"/*)
            [ -e "$tree/${dep#"$source"/}" ] || compile "$@" ;;
    esac
done

mkdir -p "$(dirname "$object")" "$(dirname "$depfile")" || compile "$@"
cp "$old_object" "$object.reused" && mv -f "$object.reused" "$object" || compile "$@"
text=$(<"$old_depfile")
text=${text//"$from"/"$build"}
text=${text//"$source"/"$tree"}
printf '%s\n' "$text" > "$depfile" || compile "$@"
note reused
