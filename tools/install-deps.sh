#!/usr/bin/env bash
# Installs the Debian packages that are missing: those named on the command line or, with
# none, those of tools/debian-packages.txt. Idempotent: does nothing (and asks for nothing)
# when all are there. Messages go to stderr.
#   tools/install-deps.sh [PACKAGE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then
    wanted=("$@")
else
    wanted=()
    while read -r package; do
        case "$package" in ''|'#'*) continue ;; esac
        wanted+=("$package")
    done < "$here/debian-packages.txt"
fi
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt (an unattended upgrade, a parallel build) may hold the package database: apt
# waits up to ten minutes for it to let go instead of giving up at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock_wait[@]}" update -qq >&2
$sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2
