#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy on every project source in the build's
# compile database; any warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  'core/*.cpp' 'console/*.cpp' 'engine/*.cpp' 'definitions/*.cpp' 'platform/*.cpp' 'tools/*.cpp')
[ "${#files[@]}" -eq 0 ] && exit 0
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -n "$runner" ]; then
  "$runner" -quiet -p "$build" -j "$(nproc)" "${files[@]}" >"$build/tidy.log" 2>&1 || {
    grep -E 'warning:|error:' -A3 "$build/tidy.log" | head -100; exit 1; }
else
  clang-tidy -quiet -p "$build" "${files[@]}"
fi
echo "static analysis: ${#files[@]} files clean"
