# shellcheck shell=bash disable=SC2034  # its variables are for the script that sources it
# The frame of a check that goes on after a failure, so that one run names every failure:
# sourced by tools/check-installed.sh and tools/check-desktop.sh after `set -euo pipefail`:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/counted-checks.sh" NAME
#
# NAME is the script's name, which its messages start with. Defines scratch, an empty folder
# removed when the script ends, and:
#   fail MESSAGE...         reports a failure on stderr and counts it
#   end_checks SUBJECT SUMMARY
#                           ends the script: with exit code 1 and the count of failures in
#                           SUBJECT on stderr when any failed, else with SUMMARY on stdout

check_name=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "$check_name: $*" >&2
    failures=$((failures + 1))
}

end_checks() {
    if [ "$failures" -gt 0 ]; then
        echo "$check_name: $failures failed in $1" >&2
        exit 1
    fi
    echo "$check_name: $2"
}
