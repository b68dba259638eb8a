#!/usr/bin/env bash
# Fails when a C++ file of the repository is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
    clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(if git rev-parse --git-dir >/dev/null 2>&1; then
             git ls-files '*.cpp' '*.h'
         else
             find . -path ./build -prune -o -path './build-*' -prune -o -path ./work -prune -o \
                 \( -name '*.cpp' -o -name '*.h' \) -print
         fi)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted (run clang-format -i on them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "format: all C++ files formatted"
