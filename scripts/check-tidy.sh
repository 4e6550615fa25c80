#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy on every project source the build compiles,
# whatever its folder (tests aside): a new folder, its ui/ folder included, is checked as soon as
# the build knows it. Headers are checked through the sources that include them (.clang-tidy's
# header filter takes every header outside /usr). Any warning fails. The files are checked in
# batches of one library's files (scripts/tidy-batches.py): a quarter of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${TIDY_JOBS:-$(nproc)}
root=$(pwd)
database="$build/compile_commands.json"
[ -f "$database" ] || { echo "no $database: configure the build first" >&2; exit 1; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' ':!tests/**' |
  while read -r file; do
    grep -qF "\"file\": \"$root/$file\"" "$database" && echo "$file"
  done)
[ "${#files[@]}" -eq 0 ] && exit 0
scripts/tidy-batches.py "$build" "$jobs" "${files[@]}"
