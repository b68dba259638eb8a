# shellcheck shell=bash disable=SC2034  # its variables are for the script that sources it
# What tools/build-windows.sh and tools/build-web.sh do first, sourced by each after its
# `set -euo pipefail`:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/cross-build-common.sh" NAME "$@"
#
# NAME is the script's name: its messages start with it and its build folder is $root/NAME.
# The script's options are --test and --help (its header comment, up to `set -euo`).
# Defines root, out, jobs (QX_JOBS, default: all processors) and test (true or false), and:
#   log MESSAGE...      a message on stderr, with the seconds since the script started
#   die MESSAGE...      logs the error and ends the script with exit code 1
#   run LOG COMMAND...  one step with its output in LOG; on failure shows the end of it
#   prepare_build PACKAGE...
#                       installs what is missing of the packages and makes $out and an
#                       empty $out/logs (in $logs)

build_name=$1
shift
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$root/$build_name
jobs=${QX_JOBS:-$(nproc)}

log() { printf '%s [%3ss]: %s\n' "$build_name" "$SECONDS" "$*" >&2; }
die() { log "error: $*"; exit 1; }

test=false
for arg in "$@"; do
    case "$arg" in
        --test) test=true ;;
        -h|--help) sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//; p}' "$0"; exit 0 ;;
        *) die "unknown option '$arg' (see --help)" ;;
    esac
done

run() {
    local logfile=$1
    shift
    if ! "$@" >>"$logfile" 2>&1; then
        log "failed: $*"
        tail -n 40 "$logfile" | sed 's/^/    /' >&2
        log "whole log: $logfile"
        exit 1
    fi
}

prepare_build() {
    "$root/tools/install-deps.sh" "$@"
    mkdir -p "$out"
    logs=$out/logs
    rm -rf "$logs"
    mkdir -p "$logs"
}
