#!/usr/bin/env bash
# Sets up the machine, then builds and checks everything: formatting, static analysis, every
# test on the private services, the same tests (the widgets and the program's own process among
# them) under AddressSanitizer and UndefinedBehaviorSanitizer on the baseline kernels, the
# threading tests under ThreadSanitizer, and a short run of each fuzz target. Idempotent; builds
# are incremental.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Every build here carries line tables only: backtraces and sanitizer reports keep their files and
# lines, and the builds take about a quarter less time than with full debug information (CI must
# stay short on a two-core machine). The sanitizer builds optimise lightly, as their tools advise.
release_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
# The sanitizer builds compile each library's files a few at a time as one, as the test programs
# always are: a quarter less time. The build above compiles every file on its own, so a file that
# leans on another's includes still fails there.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON)

step() { printf '\n=== %s\n' "$*"; }

step "setup"
scripts/setup.sh

step "build"
cmake -S . -B build -G Ninja "${release_flags[@]}" >/dev/null
cmake --build build -j "$jobs"

step "format"
scripts/check-format.sh

step "static analysis"
scripts/check-tidy.sh build

step "tests"
scripts/with-test-services.sh ctest --test-dir build --output-on-failure -j "$jobs"

step "tests with the default VOLK kernels"
VOLK_GENERIC=1 scripts/with-test-services.sh ctest --test-dir build --output-on-failure -j "$jobs" -L dsp

step "sanitizers: address, undefined (every test, the user interface's too; baseline kernels)"
# One build of everything, the user interface and its tests among it. It is built without clones,
# so the signal-processing tests here run the baseline variant of our own kernels (in the build
# above the loader picks the AVX2 variant where the processor has it). Leaks inside third-party
# libraries are suppressed in scripts/lsan.supp, each entry on that library's own frames.
cmake -S . -B build-asan -G Ninja "${sanitizer_flags[@]}" -DKESTREL_SANITIZE=address,undefined \
  -DKESTREL_KERNEL_CLONES=OFF -DKESTREL_WITH_QT=ON -DKESTREL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  scripts/with-test-services.sh ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "sanitizer: thread (threading tests)"
cmake -S . -B build-tsan -G Ninja "${sanitizer_flags[@]}" -DKESTREL_SANITIZE=thread \
  -DKESTREL_BENCH=OFF -DKESTREL_WITH_QT=OFF >/dev/null
# Only the threading tests run here, so only they are built.
mapfile -t tsan_targets < <(ctest --test-dir build -L threads -N | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" scripts/with-test-services.sh \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

step "fuzz targets"
scripts/run-fuzzers.sh 20

step "all checks passed"
