#!/usr/bin/env bash
# Thumbnails of level files as the file managers make them, from installed files:
#   tools/check-thumbnails.sh SHARE_FOLDER PROGRAM_FOLDER
# - the picture reaches an empty output file its caller made and holds open, as Tumbler
#   (Thunar's thumbnailer service) gives it: the caller reads the file it holds;
# - Tumbler itself, started on a private session bus with the installed thumbnailer and
#   level type, is asked over D-Bus for the thumbnails of levels (a name with blanks and
#   letters beyond ASCII, a level with no start position yet) and puts each in its cache:
#   a PNG of the play field, 128 pixels wide;
# - a level with no start position yet gets its picture with exit status 0, so that a file
#   manager that records failures (Nautilus) does not give it up.
set -euo pipefail
share=$1
programs=$2
# shellcheck source=tools/counted-checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/counted-checks.sh" check-thumbnails
type=application/x-blorvik-zap-level
qxlevel=$programs/qxlevel
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1 || true)

mkdir -p "$scratch/levels"
finished=$'#1\r\n15\r\n10\r\n$1\r\n35\r\n20\r\ne\r\n'
unfinished=$'#1\r\n15\r\n10\r\n25\r\n10\r\n'
printf '%s' "$finished" >"$scratch/levels/my big castle.qx"
printf '%s' "$finished" >"$scratch/levels/château.qx"
printf '%s' "$unfinished" >"$scratch/levels/UNFINISHED.QX"

# size_of FILE: "WIDTHxHEIGHT" of a PNG picture, or nothing.
size_of() { identify -format '%wx%h' "png:$1" 2>/dev/null || true; }

# file_uri PATH: the file: URI of an absolute path, every byte but A-Z a-z 0-9 - . _ ~ /
# percent-encoded, as a file manager names the file to Tumbler.
file_uri() {
    local uri=file:// byte
    for byte in $(printf '%s' "$1" | od -An -v -tx1); do
        case $byte in
            2[def] | 3[0-9] | 4[1-9a-f] | 5[0-9a] | 5f | 6[1-9a-f] | 7[0-9a] | 7e)
                uri+=$(printf "\\x$byte") ;;
            *) uri+=%${byte^^} ;;
        esac
    done
    printf '%s\n' "$uri"
}

# 1. The held-open empty file.
: >"$scratch/held.png"
exec 9<"$scratch/held.png"
"$qxlevel" render --size 128 -o "$scratch/held.png" -- "$scratch/levels/my big castle.qx" ||
    fail "render into a held-open file failed"
cat <&9 >"$scratch/read-through-held.png"
exec 9<&-
got=$(size_of "$scratch/read-through-held.png")
[ "$got" = 128x75 ] || fail "the file held open reads as '$got', not a 128x75 picture"

# 2. A level in progress, as a file manager runs the thumbnailer.
status=0
"$qxlevel" render --size 128 -o "$scratch/unfinished.png" -- "$scratch/levels/UNFINISHED.QX" \
    2>"$scratch/unfinished.err" || status=$?
[ "$status" = 0 ] || fail "render of a level with no start position yet exits $status"
[ -s "$scratch/unfinished.err" ] || fail "render says nothing of the missing start position"
[ "$(size_of "$scratch/unfinished.png")" = 128x75 ] || fail "no picture of the level in progress"

# 3. Tumbler, on a bus of its own, with nothing of the user's desktop.
if [ -z "$tumblerd" ]; then
    fail "tumblerd is not installed (Debian package tumbler)"
else
    mkdir -p "$scratch/share" "$scratch/cache" "$scratch/home" "$scratch/config"
    cp -r "$share/mime" "$share/thumbnailers" "$scratch/share/"
    # The system's own types too: Tumbler reads the picture back by its content.
    env XDG_DATA_DIRS="$scratch/share:/usr/share" update-mime-database "$scratch/share/mime"
    uris=()
    for name in "my big castle.qx" château.qx UNFINISHED.QX; do
        uris+=("$(file_uri "$scratch/levels/$name")")
    done
    cat >"$scratch/tumbler-session.sh" <<'SESSION'
set -u
"$TUMBLERD" >"$SCRATCH/tumblerd.log" 2>&1 &
tumbler=$!
dbus-monitor --session "type=signal,interface=org.freedesktop.thumbnails.Thumbnailer1" \
    >"$SCRATCH/signals.log" 2>&1 &
monitor=$!
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.thumbnails.Thumbnailer1 \
        2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
done
uris=$(IFS=,; echo "$*")
types=$(for _ in "$@"; do printf '%s,' "$TYPE"; done)
dbus-send --session --print-reply --dest=org.freedesktop.thumbnails.Thumbnailer1 \
    /org/freedesktop/thumbnails/Thumbnailer1 org.freedesktop.thumbnails.Thumbnailer1.Queue \
    "array:string:$uris" "array:string:${types%,}" string:normal string:default uint32:0 \
    >/dev/null
for _ in $(seq 200); do
    grep -q 'member=Finished' "$SCRATCH/signals.log" && break
    sleep 0.1
done
kill "$tumbler" "$monitor" 2>/dev/null
wait 2>/dev/null
SESSION
    env XDG_DATA_DIRS="$scratch/share:/usr/share" XDG_DATA_HOME="$scratch/home" \
        XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
        XDG_CONFIG_DIRS="$scratch/config" PATH="$programs:$PATH" TUMBLERD="$tumblerd" \
        SCRATCH="$scratch" TYPE="$type" \
        dbus-run-session -- bash "$scratch/tumbler-session.sh" "${uris[@]}" \
        >"$scratch/session.log" 2>&1 || true
    grep -q 'member=Finished' "$scratch/signals.log" 2>/dev/null ||
        fail "Tumbler did not finish: $(tail -n 5 "$scratch/tumblerd.log" "$scratch/session.log")"
    if grep -q 'member=Error' "$scratch/signals.log" 2>/dev/null; then
        fail "Tumbler reports: $(grep -A 6 'member=Error' "$scratch/signals.log" | grep string)"
    fi
    for uri in "${uris[@]}"; do
        hash=$(printf '%s' "$uri" | md5sum | cut -d' ' -f1)
        thumbnail=$scratch/cache/thumbnails/normal/$hash.png
        got=$(size_of "$thumbnail")
        [ "$got" = 128x75 ] || fail "Tumbler's thumbnail of $uri is '$got', not 128x75"
    done
fi

end_checks "$share" "thumbnails reach a held-open file and Tumbler's cache from $share"
