#!/usr/bin/env bash
# Sets up the machine, then builds and checks everything: formatting, static analysis, every
# test on the private services, the same tests (the widgets and the program's own process among
# them) under AddressSanitizer and UndefinedBehaviorSanitizer on the baseline kernels, the
# threading tests under ThreadSanitizer, and a short run of each fuzz target. Idempotent; builds
# are incremental.
#
# The test steps mostly wait: the sound tests play in real time on one sound server, and leave
# most of the processor time unused. So once the first build is done, the other builds and the
# static analysis run behind the tests, one after another, at the lowest processor and disk
# priority (SCHED_IDLE): they take only the time the tests leave. Each test step waits for the
# build it runs; their output is shown when the step that needs them starts. Even at that priority
# they take a little from a test that needs every processor, and the test that judges 15 channels
# in real time then stops judging on a small machine: in the release run, the tests labelled
# "alone" run with the builds behind held (stopped, then continued).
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

step() { printf '\n=== %s (at %d s)\n' "$*" "$SECONDS"; }

# One build of everything, the user interface and its tests among it. It is built without clones,
# so the signal-processing tests here run the baseline variant of our own kernels (in the release
# build the loader picks the AVX2 variant where the processor has it).
build_asan() {
  cmake -S . -B build-asan -G Ninja "${sanitizer_flags[@]}" -DKESTREL_SANITIZE=address,undefined \
    -DKESTREL_KERNEL_CLONES=OFF -DKESTREL_WITH_QT=ON -DKESTREL_BENCH=OFF >/dev/null &&
    cmake --build build-asan -j "$jobs"
}

# Only the threading tests run under ThreadSanitizer, so only they are built.
build_tsan() {
  local targets=()
  cmake -S . -B build-tsan -G Ninja "${sanitizer_flags[@]}" -DKESTREL_SANITIZE=thread \
    -DKESTREL_BENCH=OFF -DKESTREL_WITH_QT=OFF >/dev/null &&
    mapfile -t targets < <(ctest --test-dir build -L threads -N | sed -n 's/^ *Test *#[0-9]*: //p') &&
    [ "${#targets[@]}" -gt 0 ] &&
    cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
}

analyse() { scripts/check-tidy.sh build; }
build_fuzzers() { scripts/run-fuzzers.sh --build-only; }

behind=$(mktemp -d /tmp/kestrel-ci.XXXXXX)
behind_pid=""
# Tests that judge sound in real time skip the judgement when the machine fell behind, and say so
# here (tests/support/SkippedJudgement.h): the run ends with the list, so that a run that judged
# nothing does not pass unnoticed.
export KESTREL_SKIPPED_JUDGEMENTS="$behind/skipped-judgements"
report_skipped() {
  local count=0
  [ -f "$KESTREL_SKIPPED_JUDGEMENTS" ] && count=$(wc -l <"$KESTREL_SKIPPED_JUDGEMENTS")
  printf '\n=== sound judgements skipped because the machine fell behind: %d\n' "$count"
  [ "$count" -eq 0 ] || cat "$KESTREL_SKIPPED_JUDGEMENTS"
}
stop_behind() {
  report_skipped
  # The builds behind run in a process group of their own: end them all if a step failed (held
  # ones end once continued).
  if [ -n "$behind_pid" ]; then
    kill -- "-$behind_pid" 2>/dev/null || true
    kill -CONT -- "-$behind_pid" 2>/dev/null || true
  fi
  rm -rf "$behind"
}
trap stop_behind EXIT

# Runs the given stages one after another behind the tests, each as "NAME FUNCTION", keeping each
# one's output and its status and time in $behind.
start_behind() {
  set -m # a process group of its own, to stop as one
  (
    set +m
    chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
    ionice -c 3 -p "$BASHPID" >/dev/null 2>&1 || true
    while [ "$#" -ge 2 ]; do
      start=$SECONDS
      status=0
      "$2" >"$behind/$1.log" 2>&1 || status=$?
      # Written aside and renamed: a waiter sees the file whole or not at all.
      echo "$status $((SECONDS - start))" >"$behind/$1.part"
      mv "$behind/$1.part" "$behind/$1.done"
      shift 2
    done
  ) </dev/null &
  behind_pid=$!
  set +m
}

# Waits for a stage behind, shows its output, and fails as it failed.
await() {
  local name=$1 status seconds
  while [ ! -e "$behind/$name.done" ]; do
    if ! kill -0 "$behind_pid" 2>/dev/null && [ ! -e "$behind/$name.done" ]; then
      echo "the builds behind the tests stopped before $name" >&2
      return 1
    fi
    sleep 1
  done
  read -r status seconds <"$behind/$name.done"
  cat "$behind/$name.log"
  echo "($name took $seconds s behind the tests)"
  return "$status"
}

# Runs the tests of a build (with the given ctest options and environment): first those that can
# share the machine, then those labelled "alone", one at a time; with "hold", the builds behind are
# held meanwhile. (Under the sanitizers the channels run several times slower and most of those
# judgements skip even with the builds held: holding them there would cost more than it gives.)
run_tests() {
  local folder=$1 hold=$2 status=0 skipped="$behind/skipped-$1"
  shift 2
  KESTREL_SKIPPED_JUDGEMENTS=$skipped scripts/with-test-services.sh \
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" -LE alone "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    [ "$hold" != hold ] || kill -STOP -- "-$behind_pid" 2>/dev/null || true
    KESTREL_SKIPPED_JUDGEMENTS=$skipped scripts/with-test-services.sh \
      ctest --test-dir "$folder" --output-on-failure -L alone "$@" || status=$?
    kill -CONT -- "-$behind_pid" 2>/dev/null || true
  fi
  # Each skipped judgement, with the build it was skipped in.
  [ ! -f "$skipped" ] || sed "s|^|$folder: |" "$skipped" >>"$KESTREL_SKIPPED_JUDGEMENTS"
  return "$status"
}

step "setup"
scripts/setup.sh

step "build"
cmake -S . -B build -G Ninja "${release_flags[@]}" >/dev/null
cmake --build build -j "$jobs"

step "format"
scripts/check-format.sh

start_behind asan-build build_asan tsan-build build_tsan \
  static-analysis analyse fuzz-build build_fuzzers

step "tests"
run_tests build hold

step "tests with the default VOLK kernels"
VOLK_GENERIC=1 scripts/with-test-services.sh ctest --test-dir build --output-on-failure -j "$jobs" -L dsp

step "sanitizers: address, undefined (every test, the user interface's too; baseline kernels)"
await asan-build
# Leaks inside third-party libraries are suppressed in scripts/lsan.supp, each entry on that
# library's own frames.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests build-asan no-hold

step "sanitizer: thread (threading tests)"
await tsan-build
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" scripts/with-test-services.sh \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

step "static analysis"
await static-analysis

step "fuzz targets"
await fuzz-build
scripts/run-fuzzers.sh --no-build 20

step "all checks passed"
