#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (each library's files a few at a time as one, as the
# sanitizer builds of scripts/test.sh) and runs each for the given number of seconds.
#   run-fuzzers.sh [SECONDS]              build, then run each target (20 s by default)
#   run-fuzzers.sh --build-only           only build
#   run-fuzzers.sh --no-build [SECONDS]   run the targets already built
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 run=1
case "${1:-}" in
  --build-only) run=0; shift ;;
  --no-build) build=0; shift ;;
esac
seconds=${1:-20}
if [ ! -s fuzz/CMakeLists.txt ] || ! ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  echo "fuzz: no targets yet"; exit 0
fi
if [ "$build" = 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTREL_FUZZ=ON -DKESTREL_BENCH=OFF -DKESTREL_WITH_QT=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target fuzzers
fi
[ "$run" = 1 ] || exit 0
# Each target fuzzes on one processor: as many run at once as there are processors.
fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  local corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 "$corpus" "${seeds[@]}" \
    >"build-fuzz/$name.log" 2>&1 || { tail -50 "build-fuzz/$name.log"; return 1; }
}
failed=0
running=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
